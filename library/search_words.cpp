#include "library/search_words.h"

namespace nc {
namespace {

// The length of the character that starts at `at` (a lead byte and its continuation bytes; a
// stray byte stands alone).
std::size_t characterLength(std::string_view utf8, std::size_t at) {
  std::size_t end = at + 1;
  while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80 && end - at < 4) ++end;
  return end - at;
}

// `utf8` as words separated by spaces: ASCII as it stands, each run of other characters as its
// pairs of neighbours, then its last character alone. For a query, a run that ends the text
// leaves its last character out (a text holding the run may go on after it), unless the run is
// that one character.
std::string searchWords(std::string_view utf8, bool forQuery) {
  std::string out;
  out.reserve(utf8.size() * 2);
  std::vector<std::string_view> run;
  const auto endRun = [&](bool atEnd) {
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      out.push_back(' ');
      out.append(run[i]);
      out.append(run[i + 1]);
    }
    if (!run.empty() && (!forQuery || !atEnd || run.size() == 1)) {
      out.push_back(' ');
      out.append(run.back());
    }
    if (!run.empty()) out.push_back(' ');
    run.clear();
  };
  for (std::size_t at = 0; at < utf8.size();) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      endRun(false);
      out.push_back(utf8[at++]);
      continue;
    }
    const std::size_t length = characterLength(utf8, at);
    run.push_back(utf8.substr(at, length));
    at += length;
  }
  endRun(true);
  return out;
}

}  // namespace

std::string searchableText(std::string_view utf8) {
  return searchWords(utf8, false);
}

std::string searchQuery(const std::vector<std::string>& words) {
  std::string query;
  for (const std::string& word : words) {
    if (!query.empty()) query += " AND ";
    // A phrase in double quotes (one inside it doubled), its last word also matched as a prefix.
    query.push_back('"');
    for (char c : searchWords(word, true)) {
      if (c == '"') query.push_back('"');
      query.push_back(c);
    }
    query += "\" *";
  }
  return query;
}

}  // namespace nc
