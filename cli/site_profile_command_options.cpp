/*
 * Declares the site command with its show, learn and check subcommands and their help footers, and
 * turns what was parsed into a SiteProfileCommand. The constructor binds each option to a member
 * string. read runs after parsing: it checks the one-value options, picks the first subcommand
 * that was parsed, validates that subcommand's values and copies them into the command. learn and
 * check each have their own SiteCommandOptions, which fill the command's site settings; the site
 * origin is then taken from the book URL.
 */
#include "cli/site_profile_command_options.h"

#include "cli/option_values.h"
#include "cli/site_profile_file.h"
#include "site/url_shape.h"

namespace nc::cli {
namespace {

// Named in the usage error that read returns when no action was given.
constexpr const char* kActions = "show, learn or check";

const char* const kSiteFooter =
    R"(A site profile is a TOML file that says where a novel site is and how its catalogue, book pages
and chapter pages are read. Run "novel-crawler-cli site ACTION --help" for an action's options.)";

const char* const kShowFooter =
    R"(Prints the built-in site profile as TOML on standard output: the bundled site's catalogue (nine
categories of a JSON listing) and how its book and chapter pages are read, each table with a
comment saying what it is for. Its origin is NOVEL_SITE_ORIGIN when that is set, else the build's.
Exit status 0.)";

const char* const kLearnFooter =
    R"(Learns how the site of BOOK_URL is read from that one book page, without hints: the chapter list
in reading order and its further pages, the book's title, author, introduction and cover, and,
from a few chapters spread over the list, the block holding their text, their title, the lines the
site adds to every chapter and the link to a chapter's next part. The profile is then checked on
chapters it was not learned from; at most 20 pages are asked for in all. What was found, and how
sure the check is, goes to standard output; the profile is written to FILE only when its check
passed. It is a starting point: read it, and run "site check" when the site changes.
With --catalogue LISTING_URL, the listing page is learned too, as the profile's one category: the
row of each book (its link, like BOOK_URL's, with the title, author and introduction where the
rows show them), how its pages follow (a next link, or a page number in the URL) and its name
(the page's <h1> or <title>); the listing's next page is read with what was learned before
anything is written, within the same 20 pages.
Exit status 0 when the profile was written; 1 when it could not be learned (the reason goes to
standard error: a login wall, text drawn by script, no repeated group of links, chapters that
agree on no block of text, a page that is not HTML, a listing without repeated rows of books)
and nothing was written; 2 for a usage error.)";

const char* const kCheckFooter =
    R"(Reads the book page BOOK_URL, its chapter list and a few of its chapters with the site profile in
FILE, and prints key by key what still works and what broke (a key that broke is named with what
it no longer finds), then the chapters, list pages, parts joined and lines removed, and how sure
the check is. At most 20 pages are asked for.
Exit status 0 when the profile still reads the book, 1 when it does not (or FILE cannot be read as
a profile), 2 for a usage error.)";

// Ok when `url` is an absolute http(s) URL with a host.
Status checkBookUrl(const std::string& url) {
  // Only the success of readHttpUrl matters here; the URL is kept exactly as typed.
  if (!readHttpUrl(url).isOk())
    return Status::failure("BOOK_URL: \"" + url + "\" is not an http(s) URL of a book page");
  return Status::ok();
}

}  // namespace

// The base class receives the "site" subcommand and parser() returns it from then on, so every
// action is declared beneath it.
SiteProfileCommandOptions::SiteProfileCommandOptions(CLI::App* program)
    : CommandOptions(
          program->add_subcommand("site", "Work with site profiles: show the built-in one, learn one, check one")) {
  parser()->footer(kSiteFooter);
  show_ = parser()->add_subcommand("show", "Print the built-in site profile as TOML on standard output");
  show_->footer(kShowFooter);

  learn_ = parser()->add_subcommand("learn", "Learn a site profile from one book page and write it to a file");
  learn_->add_option("BOOK_URL", learnUrl_, "The book page (http or https URL) to learn the site from")->required();
  // --out and --catalogue are registered through single_, which read checks before it looks at the
  // action.
  single_.add(learn_, "--out", outFile_, "Write the profile to FILE")->type_name("FILE")->required();
  single_
      .add(learn_, "--catalogue", catalogueUrl_,
           "Learn the catalogue too, as one category, from this listing page (http or https URL)")
      ->type_name("LISTING_URL");
  // Built here rather than in the initializer list, because it needs learn_ and single_ to exist
  // first.
  learnSite_.emplace(learn_, single_);
  learn_->footer(kLearnFooter);

  check_ = parser()->add_subcommand("check", "Check that a site profile still reads a book of its site");
  // --site is declared through addSiteProfileOption, the same as on the other commands, and made
  // required for check.
  addSiteProfileOption(check_, single_, profileFile_, "The site profile to check (TOML)")->required();
  check_->add_option("BOOK_URL", checkUrl_, "A book page (http or https URL) of the profile's site")->required();
  checkSite_.emplace(check_, single_);
  check_->footer(kCheckFooter);
}

Result<Command> SiteProfileCommandOptions::readLearn() const {
  SiteProfileCommand command;
  command.action = SiteProfileAction::learn;
  // The checks run in this order, so a bad BOOK_URL is reported before an empty --out or a bad
  // --catalogue.
  if (Status url = checkBookUrl(learnUrl_); !url.isOk()) return url;
  // An explicitly empty value such as --out "" satisfies the parser's required flag, so it is
  // caught here.
  if (outFile_.empty()) return Status::failure("--out: the file name must not be empty");
  // --catalogue is optional: an empty string means it was not given, and the URL check is skipped.
  if (!catalogueUrl_.empty() && !readHttpUrl(catalogueUrl_).isOk()) {
    return Status::failure("--catalogue: \"" + catalogueUrl_ + "\" is not an http(s) URL of a listing page");
  }
  // The site options fill `command` first. site.origin is set afterwards from BOOK_URL, so the
  // origin is the book page's own.
  if (Status site = learnSite_->readInto(command); !site.isOk()) return site;
  command.bookUrl = learnUrl_;
  command.outFile = outFile_;
  command.catalogueUrl = catalogueUrl_;
  command.site.origin = originOfUrl(learnUrl_);
  return Command(std::move(command));
}

Result<Command> SiteProfileCommandOptions::readCheck() const {
  SiteProfileCommand command;
  command.action = SiteProfileAction::check;
  if (Status url = checkBookUrl(checkUrl_); !url.isOk()) return url;
  if (profileFile_.empty()) return Status::failure("--site: the file name must not be empty");
  if (Status site = checkSite_->readInto(command); !site.isOk()) return site;
  command.bookUrl = checkUrl_;
  command.siteProfile = profileFile_;
  command.site.origin = originOfUrl(checkUrl_);
  return Command(std::move(command));
}

Result<Command> SiteProfileCommandOptions::read() const {
  // single_ is checked first, whatever the action is.
  if (Status given = single_.check(); !given.isOk()) return given;
  // show reads no values, so it returns a default-constructed SiteProfileCommand.
  if (show_->parsed()) return Command(SiteProfileCommand());
  if (learn_->parsed()) return readLearn();
  if (check_->parsed()) return readCheck();
  // Reached when "site" is given without show, learn or check.
  return Status::failure(std::string("an action is required: use ") + kActions);
}

}  // namespace nc::cli
