/*
 * Declares --first and --last as string options on a command and, after the parse, reads them into
 * a ChapterRange. Each position must be a whole number from 1 to kMaxPosition, and the last may
 * not come before the first. An option that is not given leaves the range's default in place.
 */
#include "cli/chapter_range_options.h"

#include "cli/option_values.h"

namespace nc::cli {
namespace {

Result<long> readPosition(const std::string& text) {
  // Any failure from readWholeNumber is replaced by one message naming the text and the accepted
  // range.
  const Result<long> number = readWholeNumber(text, 1, ChapterRangeOptions::kMaxPosition, "chapters");
  if (number.isOk()) return number;
  return Status::failure("\"" + text + "\" is not a chapter position: a whole number from 1 to " +
                         std::to_string(ChapterRangeOptions::kMaxPosition));
}

}  // namespace

ChapterRangeOptions::ChapterRangeOptions(CLI::App* command, SingleValueOptions& single, const std::string& what) {
  single.add(command, "--first", first_, what + " each book from the chapter at this reading-order position (from 1)")
      ->type_name("N");
  single.add(command, "--last", last_, what + " each book up to the chapter at this position")->type_name("N");
}

Result<ChapterRange> ChapterRangeOptions::read() const {
  ChapterRange range;
  if (!first_.empty()) {
    const Result<long> first = readPosition(first_);
    if (!first.isOk()) return optionFailure("--first", first.status());
    range.first = *first;
  }
  if (!last_.empty()) {
    const Result<long> last = readPosition(last_);
    if (!last.isOk()) return optionFailure("--last", last.status());
    // With --first 5 --last 3 this fails as "--last: 3 comes before --first 5"; without --first,
    // range.first still holds its default.
    if (*last < range.first) {
      return Status::failure("--last: " + last_ + " comes before --first " + first_ + ": no chapter is left");
    }
    range.last = *last;
  }
  return range;
}

}  // namespace nc::cli
