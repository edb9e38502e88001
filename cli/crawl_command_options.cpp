#include "cli/crawl_command_options.h"

#include <utility>

#include "catalogue/catalogue_crawler.h"
#include "cli/category_names.h"
#include "cli/option_values.h"

namespace nc::cli {
namespace {

const char* const kCrawlFooter = R"(Each listed book is one line on standard output: TSV (index, URL, author, title,
introduction; "\", tab and line breaks inside a field written as \\, \t, \n, \r) or, with --json,
one JSON object per line (index, url, author, title, intro). Either is a list for
"download --list". Progress goes to standard error when it is a terminal.
Exit status 0 when the listing was read, 3 when its first page could not be loaded or a later
one failed, 130 when interrupted (the books read so far are printed).)";

}  // namespace

CrawlCommandOptions::CrawlCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(
          program->add_subcommand("crawl", "Crawl a category's listing into a book list on standard output")) {
  parser()->add_option("CATEGORY", category_, "An index 0-8, a name (武侠) or its pinyin (wuxia)")->required();
  single
      .add(parser(), "--pages", pages_,
           "Read at most N listing pages (1-" + std::to_string(CrawlerOptions::kMaxPages) + "; default " +
               std::to_string(CrawlerOptions::kMaxPages) + ")")
      ->type_name("N");
  json_ = parser()->add_flag("--json")->description("JSON lines instead of TSV");
  siteOptions_.emplace(parser(), single);
  parser()->footer(kCrawlFooter);
}

Result<Command> CrawlCommandOptions::read() const {
  CrawlCommand command;
  const std::optional<int> index = categoryIndexNamed(category_);
  if (!index) {
    return Status::failure("CATEGORY: \"" + category_ + "\" is not a category: use one of " + categoryNameList());
  }
  command.category = *index;
  if (!pages_.empty()) {
    const Result<long> pages = readWholeNumber(pages_, 1, CrawlerOptions::kMaxPages, "pages");
    if (!pages.isOk()) return optionFailure("--pages", pages.status());
    command.pages = static_cast<int>(*pages);
  }
  command.format = json_->count() > 0 ? ListFormat::jsonLines : ListFormat::tsv;
  if (Status site = siteOptions_->readInto(command); !site.isOk()) return site;
  return Command(std::move(command));
}

}  // namespace nc::cli
