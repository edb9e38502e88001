/*
 * Turns the subtree below a node into paragraphs of the text a reader sees. paragraphsBelow walks
 * the subtree without recursion and feeds each text node to a ParagraphBuilder. The walk skips
 * removed nodes and unread elements. It breaks the current paragraph at each <br> and on entering
 * or leaving a block element, and keeps a depth count of open <pre> and <xmp> elements.
 * paragraphsOf first runs its remove selectors and gathers the chosen nodes into a set that the
 * walk consults. textOf runs the same walk with nothing removed and joins the paragraphs with
 * single spaces.
 */
#include "html/html_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "html/libxml_access.h"
#include "html/text_scan.h"

namespace nc {
namespace {

// Elements that stand on lines of their own, sorted for binary search.
constexpr std::array<std::string_view, 48> kBlockElements = {
    "address", "article", "aside", "blockquote", "body",     "caption",    "center", "dd",      "details", "dialog",
    "dir",     "div",     "dl",    "dt",         "fieldset", "figcaption", "figure", "footer",  "form",    "h1",
    "h2",      "h3",      "h4",    "h5",         "h6",       "header",     "hgroup", "hr",      "html",    "legend",
    "li",      "main",    "menu",  "nav",        "ol",       "p",          "pre",    "section", "summary", "table",
    "tbody",   "td",      "tfoot", "th",         "thead",    "tr",         "ul",     "xmp",
};
// isOneOf uses binary_search, which gives wrong answers on an unsorted table, so a name added out
// of order stops the build instead.
static_assert(std::ranges::is_sorted(kBlockElements));

// Elements whose content a reader never sees.
constexpr std::array<std::string_view, 5> kUnreadElements = {"head", "noscript", "script", "style", "template"};
static_assert(std::ranges::is_sorted(kUnreadElements));

// Spaces trimmed from a paragraph's ends besides ASCII white space: en, em and thin spaces, the
// zero-width space, the ideographic space and the byte-order mark (no-break spaces are plain
// spaces by then).
constexpr std::array<std::string_view, 6> kWideSpaces = {"\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x89",
                                                         "\xE2\x80\x8B", "\xE3\x80\x80", "\xEF\xBB\xBF"};
// addText matches this two-byte sequence and writes a single plain space in its place.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& sorted) {
  return std::binary_search(sorted.begin(), sorted.end(), name);
}

// The length of the space `text` starts with (or ends with, `fromEnd`), 0 when none.
std::size_t edgeSpaceLength(std::string_view text, bool fromEnd) {
  if (text.empty()) return 0;
  // ASCII white space is one byte, so only the edge byte is tested for it; the multibyte spaces
  // are then compared as whole sequences.
  if (isHtmlSpace(fromEnd ? text.back() : text.front())) return 1;
  for (std::string_view space : kWideSpaces) {
    if (fromEnd ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

// Strips from each end until nothing more matches, so mixed runs such as a tab followed by a wide
// space are removed too. The result is a view into `text` itself.
std::string_view trimmed(std::string_view text) {
  while (std::size_t length = edgeSpaceLength(text, false)) text.remove_prefix(length);
  while (std::size_t length = edgeSpaceLength(text, true)) text.remove_suffix(length);
  return text;
}

// Lays text out into paragraphs as a browser lays out lines.
class ParagraphBuilder {
 public:
  // Outside preformatted text, each run of HTML spaces only sets pendingSpace_. That becomes one '
  // ' before the next visible character, and never at the start of a line, so "  a \n b" gives "a
  // b". In preformatted text '\n' breaks the paragraph, '\r' is dropped, and other spaces are kept
  // as they are.
  void addText(std::string_view text, bool preformatted) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (preformatted && (c == '\n' || c == '\r')) {
        if (c == '\n') breakParagraph();
        continue;
      }
      if (!preformatted && isHtmlSpace(c)) {
        pendingSpace_ = true;
        continue;
      }
      if (pendingSpace_ && !line_.empty()) line_ += ' ';
      pendingSpace_ = false;
      // A no-break space becomes one ' ' and the extra ++i skips its second byte. It is not
      // collapsed with its neighbours, so two of them in a row give two spaces. At a paragraph's
      // ends they are removed by trimmed().
      if (text.substr(i).starts_with(kNoBreakSpace)) {
        line_ += ' ';
        ++i;
      } else {
        line_ += c;
      }
    }
  }

  // Runs at every block boundary, so a line that trims to nothing is dropped rather than kept as
  // an empty paragraph. The trimmed view points into line_, so it is copied before line_ is
  // cleared. Resetting pendingSpace_ stops a space from carrying over into the next paragraph.
  void breakParagraph() {
    std::string_view paragraph = trimmed(line_);
    if (!paragraph.empty()) paragraphs_.emplace_back(paragraph);
    line_.clear();
    pendingSpace_ = false;
  }

  // Flushes the text still open when the walk ends, which no closing block may have broken.
  std::vector<std::string> finish() {
    breakParagraph();
    return std::move(paragraphs_);
  }

 private:
  std::vector<std::string> paragraphs_;
  std::string line_;
  bool pendingSpace_ = false;
};

bool isText(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

std::vector<std::string> paragraphsBelow(xmlNode* scope, const std::unordered_set<const xmlNode*>& removed) {
  ParagraphBuilder builder;
  // walkBelow visits only nodes below `scope`, so a text node passed as the scope is read here
  // directly.
  if (isText(scope)) builder.addText(xmlView(scope->content), false);
  // A count rather than a flag, so that nested <pre> elements keep text preformatted until the
  // outermost one closes.
  int preformattedDepth = 0;
  walkBelow(
      scope,
      [&](xmlNode* node) {
        // Returning false skips the removed node and everything it holds.
        if (removed.contains(node)) return false;
        if (isText(node)) builder.addText(xmlView(node->content), preformattedDepth > 0);
        if (node->type != XML_ELEMENT_NODE) return false;
        std::string_view name = xmlView(node->name);
        // Unread elements are neither entered nor allowed to break the paragraph.
        if (isOneOf(name, kUnreadElements)) return false;
        if (name == "br" || isOneOf(name, kBlockElements)) builder.breakParagraph();
        if (name == "pre" || name == "xmp") ++preformattedDepth;
        return true;
      },
      [&](xmlNode* node) {
        std::string_view name = xmlView(node->name);
        if (name == "pre" || name == "xmp") --preformattedDepth;
        // Breaking again on leaving a block separates the text that follows it: "<div>a</div>b"
        // gives "a" and "b".
        if (isOneOf(name, kBlockElements)) builder.breakParagraph();
      });
  return builder.finish();
}

}  // namespace

// Each selector runs from `node`, and the first selector that fails ends the call with its status.
// The chosen parser nodes go into a set, so the walk tests each node in constant time.
Result<std::vector<std::string>> paragraphsOf(const HtmlNode& node, const std::vector<CssSelector>& removeSelectors) {
  xmlNode* scope = HtmlNodeAccess::xml(node);
  // The null handle yields an empty list, not a failure.
  if (scope == nullptr) return std::vector<std::string>();
  std::unordered_set<const xmlNode*> removed;
  for (const CssSelector& selector : removeSelectors) {
    Result<std::vector<HtmlNode>> selected = selector.select(node);
    if (!selected.isOk()) return selected.status();
    for (const HtmlNode& gone : *selected) removed.insert(HtmlNodeAccess::xml(gone));
  }
  return paragraphsBelow(scope, removed);
}

std::string textOf(const HtmlNode& node) {
  xmlNode* scope = HtmlNodeAccess::xml(node);
  if (scope == nullptr) return {};
  std::string line;
  // No removals here. For example, "<p>a</p><p> b</p>" gives "a b".
  for (const std::string& paragraph : paragraphsBelow(scope, {})) {
    if (!line.empty()) line += ' ';
    line += paragraph;
  }
  return line;
}

}  // namespace nc
