/*
 * Builds texts that name an element again, from its id, classes, tag and ancestors. isBareName
 * decides which ids and classes may appear. ownForms gives the element's id and class forms, which
 * selectorCandidates scopes by up to kAncestorsTried ancestors; selectorCandidatesWithin builds
 * paths below a given scope. xpathOf and xpathLiteral write XPath, while elementChainOf walks
 * parents up to the topmost element for tagPathOf. Nothing here checks that a selector matches, so
 * callers test the candidates on pages.
 */
#include "site/element_locator.h"

#include <algorithm>
#include <cctype>

namespace nc {
namespace {

// Counts only ancestors that give at least one form: an ancestor with neither a bare id nor a bare
// class is passed over without using up a try.
constexpr int kAncestorsTried = 4;

// A name CSS takes without escapes: a letter, '_' or '-' first, then letters, digits, '_' and '-'.
bool isBareName(std::string_view name) {
  // Rejects a leading digit or '-' followed by a digit: "2col" and "-1x" fail, "_a" and "-x" pass.
  // Under the default C locale, bytes of multibyte characters fail isalnum, so such names are left
  // out.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0) return false;
  if (name.size() >= 2 && name[0] == '-' && std::isdigit(static_cast<unsigned char>(name[1])) != 0) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '-'; });
}

// Splits on runs of white space and makes no empty words: "  a  b " gives {"a", "b"}.
std::vector<std::string> splitSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    const std::size_t start = at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) == 0) ++at;
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// The element's own forms, most particular first, without the bare tag.
std::vector<std::string> ownForms(const HtmlNode& element) {
  std::vector<std::string> forms;
  const std::string tag(element.name());
  if (const std::string id = cssIdOf(element); !id.empty()) forms.push_back("#" + id);
  const std::vector<std::string> classes = cssClassesOf(element);
  for (const std::string& name : classes) forms.push_back(tag + "." + name);
  if (classes.size() > 1) {
    std::string all = tag;
    for (const std::string& name : classes) all += "." + name;
    forms.push_back(all);
  }
  return forms;
}

void addOnce(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The element's place among its parent's elements of its name, from 1.
int ordinalAmongSiblings(const HtmlNode& element) {
  int ordinal = 0;
  for (HtmlNode at = element.parent().firstChild(); !at.isNull(); at = at.nextSibling()) {
    if (at.isElement() && at.name() == element.name()) ++ordinal;
    if (at == element) break;
  }
  return ordinal;
}

}  // namespace

// Duplicate classes are dropped, and the attribute's order is kept.
std::vector<std::string> cssClassesOf(const HtmlNode& element) {
  std::vector<std::string> classes;
  for (std::string& name : splitSpaces(element.attribute("class"))) {
    if (isBareName(name)) addOnce(classes, std::move(name));
  }
  return classes;
}

std::string cssIdOf(const HtmlNode& element) {
  std::string id = element.attribute("id");
  return isBareName(id) ? id : std::string();
}

// An id, when bare, wins, and the classes are then left out: "div#c", not "div#c.a".
std::string simpleSelectorOf(const HtmlNode& element) {
  std::string selector(element.name());
  if (const std::string id = cssIdOf(element); !id.empty()) return selector + "#" + id;
  for (const std::string& name : cssClassesOf(element)) selector += "." + name;
  return selector;
}

// Example: <p class="t"> inside <div id="main"> gives "p.t", "#main p.t", "#main p", then "p". The
// element's own id form is never scoped.
std::vector<std::string> selectorCandidates(const HtmlNode& element) {
  std::vector<std::string> candidates = ownForms(element);
  std::vector<std::string> inner = candidates;
  const std::string tag(element.name());
  inner.push_back(tag);
  int tried = 0;
  // Stops at the first parent that is not an element, such as the document.
  for (HtmlNode above = element.parent(); !above.isNull() && above.isElement() && tried < kAncestorsTried;
       above = above.parent()) {
    std::vector<std::string> outer = ownForms(above);
    if (outer.empty()) continue;
    ++tried;
    for (const std::string& scope : outer) {
      for (const std::string& form : inner) {
        if (!form.starts_with("#")) addOnce(candidates, scope + " " + form);
      }
    }
  }
  addOnce(candidates, tag);
  return candidates;
}

// Returns nothing unless `scope` is a strict ancestor of `element`. For scope <tr> and element <a>
// inside <td class="c">, the chain becomes [td, a] and gives "td.c > a", "a", "td > a" and
// "./td[n]/a[m]".
std::vector<std::string> selectorCandidatesWithin(const HtmlNode& scope, const HtmlNode& element) {
  std::vector<HtmlNode> chain = elementChainOf(element);
  const auto top = std::find(chain.begin(), chain.end(), scope);
  if (top == chain.end() || top + 1 == chain.end()) return {};
  chain.erase(chain.begin(), top + 1);
  std::string particular;
  std::string plain;
  // The leading "." makes the XPath relative to the scope element.
  std::string placed = ".";
  for (const HtmlNode& step : chain) {
    const std::string tag(step.name());
    particular += (particular.empty() ? "" : " > ") + simpleSelectorOf(step);
    plain += (plain.empty() ? "" : " > ") + tag;
    placed += "/" + tag + "[" + std::to_string(ordinalAmongSiblings(step)) + "]";
  }
  std::vector<std::string> candidates;
  for (std::string candidate : {particular, simpleSelectorOf(element), plain, placed})
    addOnce(candidates, std::move(candidate));
  return candidates;
}

// Unlike the CSS helpers, this uses the raw id and the whole class attribute matched exactly, bare
// or not. Without either, it recurses to the parent's expression.
std::string xpathOf(const HtmlNode& element) {
  const std::string tag(element.name());
  if (const std::string id = element.attribute("id"); !id.empty()) return "//" + tag + "[@id=" + xpathLiteral(id) + "]";
  if (const std::string classes = element.attribute("class"); !classes.empty()) {
    return "//" + tag + "[@class=" + xpathLiteral(classes) + "]";
  }
  const HtmlNode parent = element.parent();
  if (parent.isNull() || !parent.isElement()) return "//" + tag;
  return xpathOf(parent) + "/" + tag;
}

// Classes are sorted so that their order in the attribute does not change the path. Ids are left
// out, so the rows of one list share the path.
std::string tagPathOf(const HtmlNode& element) {
  std::string path;
  for (const HtmlNode& link : elementChainOf(element)) {
    if (!path.empty()) path += ">";
    std::string step(link.name());
    std::vector<std::string> classes = cssClassesOf(link);
    std::sort(classes.begin(), classes.end());
    for (const std::string& name : classes) step += "." + name;
    path += step;
  }
  return path;
}

std::vector<HtmlNode> elementChainOf(const HtmlNode& element) {
  std::vector<HtmlNode> chain;
  for (HtmlNode at = element; !at.isNull() && at.isElement(); at = at.parent()) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// An XPath literal cannot escape a quote, so text holding both kinds is joined with concat, each
// single quote written as a double-quoted literal. Example: a'b"c gives concat('a',"'",'b"c').
std::string xpathLiteral(std::string_view text) {
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  std::string joined = "concat(";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t quote = text.find('\'', at);
    if (quote == std::string_view::npos) {
      joined += "'" + std::string(text.substr(at)) + "',";
      break;
    }
    if (quote > at) joined += "'" + std::string(text.substr(at, quote - at)) + "',";
    joined += "\"'\",";
    at = quote + 1;
  }
  // Turns the trailing comma into the closing parenthesis; there is always one, since this branch
  // is reached only when the text holds a single quote.
  joined.back() = ')';
  return joined;
}

}  // namespace nc
