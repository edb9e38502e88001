// The names that the TOML form of a site profile gives the profile's choices ("utf-8", "next_link",
// "largest"), shared by its reader and its writer. Constants; any thread.
#pragma once

#include <array>
#include <string_view>

#include "site/site_profile.h"

namespace nc {

template <typename Value>
struct NamedValue {
  Value value;
  std::string_view name;
};

inline constexpr std::array<NamedValue<PageEncoding>, 5> kEncodingNames = {{
    {PageEncoding::utf8, "utf-8"},
    {PageEncoding::gbk, "gbk"},
    {PageEncoding::gb18030, "gb18030"},
    {PageEncoding::big5, "big5"},
    {PageEncoding::detect, "detect"},
}};

inline constexpr std::array<NamedValue<ListingPaging>, 2> kPagingNames = {{
    {ListingPaging::byNumber, "number"},
    {ListingPaging::nextLink, "next_link"},
}};

inline constexpr std::array<NamedValue<ChapterBlockPick>, 4> kBlockPickNames = {{
    {ChapterBlockPick::all, "all"},
    {ChapterBlockPick::first, "first"},
    {ChapterBlockPick::last, "last"},
    {ChapterBlockPick::largest, "largest"},
}};

// The listing's format: the alternative of CatalogueProfile::listing.
enum class ListingFormat { json, html };
inline constexpr std::array<NamedValue<ListingFormat>, 2> kListingFormatNames = {{
    {ListingFormat::json, "json"},
    {ListingFormat::html, "html"},
}};

// The name of `value`; empty for a value the table lacks.
template <typename Value, std::size_t N>
constexpr std::string_view nameOf(const std::array<NamedValue<Value>, N>& names, Value value) {
  for (const NamedValue<Value>& named : names) {
    if (named.value == value) return named.name;
  }
  return {};
}

}  // namespace nc
