/*
 * Keeps one map from file name to holder and answers take() by claiming names in turn: first the
 * wanted name, then the numbered names takeNumbered builds. claim() and takeNumbered() call each
 * other when an earlier chapter displaces a later one named in this run. The move callback renames
 * that later chapter, and a failed move puts the map back as it was.
 */
#include "download/chapter_file_names.h"

#include <algorithm>

#include "download/safe_file_name.h"

namespace nc {
namespace {

constexpr std::size_t kMinPositionDigits = 4;

// "0001 ", wide enough for every position of the book and never narrower than four digits.
std::string positionPrefix(std::int64_t position, std::size_t chapterCount) {
  // Example: 12345 chapters give width 5, so position 12 becomes "00012 "; 300 chapters still give
  // "0012 ".
  const std::size_t width = std::max<std::size_t>(kMinPositionDigits, std::to_string(chapterCount).size());
  std::string digits = std::to_string(position);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits + ' ';
}

}  // namespace

std::string ChapterFileNames::wanted(std::string_view titleUtf8, std::int64_t position, std::size_t chapterCount,
                                     bool numbered) {
  const std::string fallback = std::to_string(position);
  if (!numbered) return safeFileNameFromUtf8(titleUtf8, fallback);
  const std::string prefix = positionPrefix(position, chapterCount);
  // The title is given only the bytes left after the prefix, so the whole name fits
  // kMaxFileNameBytes.
  return prefix + safeFileNameFromUtf8(titleUtf8, fallback, kMaxFileNameBytes - prefix.size());
}

ChapterFileNames::ChapterFileNames(const std::string& mergedFileName,
                                   const std::map<std::string, std::int64_t>& recorded) {
  // The merged file holds its name at position 0 and not given this run, so no chapter can take it
  // back.
  holders_.emplace(mergedFileName, Holder{});
  // emplace leaves the merged file's entry in place when a recorded name equals it.
  for (const auto& [name, position] : recorded) holders_.emplace(name, Holder{position, false});
}

std::string ChapterFileNames::take(const std::string& wanted, std::int64_t position, const MoveChapter& move) {
  if (claim(wanted, position, move)) return wanted;
  return takeNumbered(wanted, position, move);
}

void ChapterFileNames::release(const std::string& name) {
  holders_.erase(name);
}

std::string ChapterFileNames::takeNumbered(const std::string& base, std::int64_t position, const MoveChapter& move) {
  const std::string numbered = base + " (" + std::to_string(position) + ")";
  std::string name = numbered;
  // Example: base "Title" at position 7 tries "Title (7)", then "Title (7) (2)", "Title (7) (3)"
  // and so on.
  for (int copy = 2; !claim(name, position, move); ++copy) {
    name = numbered + " (" + std::to_string(copy) + ")";
  }
  return name;
}

bool ChapterFileNames::claim(const std::string& name, std::int64_t position, const MoveChapter& move) {
  // try_emplace leaves an existing holder untouched, so a chapter that already holds the name gets
  // it again.
  auto [holder, inserted] = holders_.try_emplace(name, Holder{position, true});
  if (inserted || holder->second.position == position) return true;
  const Holder later = holder->second;
  // Names from earlier runs, the merged file's name and names held by earlier chapters are never
  // taken back.
  if (!later.givenThisRun || later.position < position) return false;
  // A later chapter took the name first in this run: it moves on to its numbered name.
  holder->second = Holder{position, true};
  // takeNumbered may in turn displace further later chapters before this move is tried.
  const std::string laterName = takeNumbered(name, later.position, move);
  if (move(later.position, name, laterName).isOk()) return true;
  // When the move fails, the later chapter gets its name back and its reserved numbered name is
  // freed.
  holders_[name] = later;
  holders_.erase(laterName);
  return false;
}

}  // namespace nc
