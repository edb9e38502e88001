#include "catalogue/listing_page.h"

#include <boost/json.hpp>

#include <string>

#include "catalogue/listed_string.h"
#include "script/json_object.h"
#include "script/json_repair.h"
#include "text/code_page.h"

namespace nc {
namespace {

// `json` up to and including its top-level array's element `maxElements`, the array closed
// there; the text as it is when it is not an array or has no more elements. Strings are skipped
// whole, so brackets inside them count for nothing.
std::string firstElements(std::string_view json, std::size_t maxElements, bool& cut) {
  cut = false;
  std::size_t at = json.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos || json[at] != '[') return std::string(json);
  int depth = 0;
  std::size_t elements = 0;
  bool inString = false;
  for (; at < json.size(); ++at) {
    const char c = json[at];
    if (inString) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) break;
    } else if (c == ',' && depth == 1 && ++elements == maxElements) {
      cut = true;
      return std::string(json.substr(0, at)) + "]";
    }
  }
  return std::string(json);
}

}  // namespace

ListingPage readListingPage(std::string_view utf8Json, std::size_t maxRows) {
  ListingPage page;
  if (maxRows == 0) return page;
  // Cut first, so that the mending and the parse see no more than the elements read.
  const std::string bounded = repairJsonStrings(firstElements(utf8Json, maxRows, page.cut), &page.stringsMended);
  JsonObject listing;
  listing.parse(utf8ToText(bounded));
  // The same page read again as UTF-8, for the strings as they were sent. Bad bytes in one string
  // cost that string alone (listedString), never the page's other strings.
  boost::json::parse_options options;
  options.allow_invalid_utf8 = true;
  boost::system::error_code error;
  const boost::json::value sent = boost::json::parse(bounded, error, {}, options);
  const boost::json::array* elements = !error && sent.is_array() ? &sent.get_array() : nullptr;
  const std::int32_t count = listing.getCount();  // 0 unless the page is an array
  page.items.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::int32_t k = 0; k < count && page.items.size() < maxRows; ++k) {
    const Text element = "[" + decimalText(k);
    const boost::json::value* sentElement =
        elements != nullptr && static_cast<std::size_t>(k) < elements->size() ? &(*elements)[k] : nullptr;
    // The member as sent when it is a string there, else as the JSON object reads it.
    auto member = [&](const char* name, const Text& path) {
      if (sentElement != nullptr && sentElement->is_object()) {
        const boost::json::value* value = sentElement->get_object().if_contains(name);
        if (value != nullptr && value->is_string())
          return listedString(std::string(value->get_string()), page.stringsMended);
      }
      return textToUtf8(listing.getText(path));
    };
    ListingItem item;
    item.urlList = member("url_list", element + "]['url_list']");
    item.author = member("author", element + "].author");
    item.articleName = member("articlename", element + "].articlename");
    item.intro = member("intro", element + "].intro");
    page.items.push_back(std::move(item));
  }
  return page;
}

}  // namespace nc
