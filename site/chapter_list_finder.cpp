/*
 * Finds a book's chapter list on its book page and writes it as profile keys. linkGroups collects
 * the page's own-origin links, keyed by the digit pattern of the path plus the tag path. Each
 * group is rated for kinship to the book URL and for newest-first order, and bestGroup takes the
 * top-ranked eligible group. blocksOf splits that group by the ancestor at a computed depth, and
 * listBlocks drops blocks that are newest-first or repeated. A single block with a repeated
 * newest-first head becomes one XPath after its heading; otherwise a block selector and pick are
 * searched. Each candidate is accepted only when readChapterListPage gives exactly the expected
 * URLs.
 */
#include "site/chapter_list_finder.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "html/html_text.h"
#include "site/book_page_reader.h"
#include "site/element_locator.h"
#include "site/learn_refusal.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/url_shape.h"

namespace nc {
namespace {

// Example: 10 distinct links with 8 under the book's folder meet 8 >= 0.8 * 10, which gives
// kinship 2.
constexpr double kBelongingShare = 0.8;  // of a group's links that must belong to the book
// Runs with fewer distinct URLs than this are never judged newest-first.
constexpr std::size_t kMinOrderedRun = 3;

struct PageLink {
  HtmlNode anchor;
  std::string url;
};

struct LinkGroup {
  std::string pattern;
  std::vector<PageLink> links;  // in page order, repeats kept
  // The number of different URLs, so repeats do not count toward size.
  std::size_t distinct = 0;
  // 2 when enough links lie under the book's folder, 1 when enough only name the book, otherwise
  // 0.
  int kinship = 0;
  bool newestFirst = false;
};

struct LinkBlock {
  HtmlNode element;
  // Parallel to `anchors`: the same index is the same link.
  std::vector<std::string> urls;  // in page order, repeats kept
  std::vector<HtmlNode> anchors;
};

// Keeps the first occurrence of each URL, in order.
std::vector<std::string> distinctUrls(const std::vector<std::string>& urls) {
  std::vector<std::string> once;
  std::set<std::string> seen;
  for (const std::string& url : urls) {
    if (seen.insert(url).second) once.push_back(url);
  }
  return once;
}

// More steps down than up in the links' numbers: a newest-first run.
bool runsBackwards(const std::vector<std::string>& urls) {
  if (distinctUrls(urls).size() < kMinOrderedRun) return false;
  int down = 0;
  int up = 0;
  // Repeats are compared too, and equal numbers count neither way. For example, .../9, .../8,
  // .../7 gives down=2 and up=0, so the run is newest-first.
  for (std::size_t at = 1; at < urls.size(); ++at) {
    const long long before = lastNumberOf(urls[at - 1]);
    const long long after = lastNumberOf(urls[at]);
    if (after < before) ++down;
    if (after > before) ++up;
  }
  return down > up;
}

std::vector<std::string> urlsOf(const LinkGroup& group) {
  std::vector<std::string> urls;
  for (const PageLink& link : group.links) urls.push_back(link.url);
  return urls;
}

void rateGroup(LinkGroup& group, const std::string& bookUrl) {
  const std::vector<std::string> once = distinctUrls(urlsOf(group));
  group.distinct = once.size();
  std::size_t inFolder = 0;
  std::size_t named = 0;
  for (const std::string& url : once) {
    // Levels of bookKinship: 2 or more counts as in the folder, 1 or more as naming the book.
    const int kinship = bookKinship(bookUrl, url);
    inFolder += kinship >= 2 ? 1 : 0;
    named += kinship >= 1 ? 1 : 0;
  }
  const auto share = [&](std::size_t count) { return static_cast<double>(count) >= kBelongingShare * once.size(); };
  // The highest level whose share reaches kBelongingShare wins.
  group.kinship = share(inFolder) ? 2 : share(named) ? 1 : 0;
  group.newestFirst = runsBackwards(urlsOf(group));
}

// The page's links on its own origin, grouped by URL pattern and place in the page.
std::vector<LinkGroup> linkGroups(const ProfilePage& page) {
  std::vector<LinkGroup> groups;
  Result<std::vector<HtmlNode>> anchors = selectElements("a[href]", page.root(), "book.chapters.links");
  if (!anchors.isOk()) return groups;
  const std::string origin = originOfUrl(page.url());
  std::unordered_map<std::string, std::size_t> byKey;
  for (const HtmlNode& anchor : *anchors) {
    Result<std::string> url = resolveLink(page.url(), anchor.attribute("href"));
    // Skips unresolvable hrefs, links to other origins and links back to the page itself.
    if (!url.isOk() || originOfUrl(*url) != origin || *url == page.url()) continue;
    const std::string pattern = digitPattern(pathOfUrl(*url));
    // The newline keeps the two parts apart, so the same URL pattern in two places of the page
    // forms two groups.
    const std::string key = pattern + "\n" + tagPathOf(anchor);
    auto [at, added] = byKey.emplace(key, groups.size());
    // A key's first link creates its group, so groups stay in first-seen order.
    if (added) groups.push_back(LinkGroup{pattern, {}, 0, 0, false});
    groups[at->second].links.push_back(PageLink{anchor, std::move(url).value()});
  }
  for (LinkGroup& group : groups) rateGroup(group, page.url());
  return groups;
}

bool eligible(const LinkGroup& group) {
  // Two distinct links are enough when they relate to the book. An unrelated group needs
  // kMinChapterLinks.
  return group.distinct >= kMinChapterLinks || (group.kinship > 0 && group.distinct >= 2);
}

// The group that is the chapter list: belonging to the book, in reading order, the largest.
const LinkGroup* bestGroup(const std::vector<LinkGroup>& groups) {
  const LinkGroup* best = nullptr;
  const auto rank = [](const LinkGroup& group) {
    // Tuples compare in order: kinship first, then reading order, then size. Because the
    // comparison is strict, the earlier group wins ties.
    return std::make_tuple(group.kinship, !group.newestFirst, group.distinct);
  };
  for (const LinkGroup& group : groups) {
    if (eligible(group) && (best == nullptr || rank(group) > rank(*best))) best = &group;
  }
  return best;
}

// The depth of the elements that hold the group's links in blocks: the deepest at which fewer than
// half as many elements as links stand above them, else the deepest they all share.
std::size_t blockDepth(const std::vector<std::vector<HtmlNode>>& chains) {
  // Chains run from the root down to the anchor, as linkPathBelow's "li > a" shows, so an index is
  // a depth.
  std::size_t length = chains.front().size();
  for (const auto& chain : chains) length = std::min(length, chain.size());
  std::size_t shared = 0;
  // Starts one level above the deepest level all chains share and walks up toward the root. A
  // chain length of 1 skips the loop and gives 0.
  for (std::size_t depth = length - 1; depth-- > 0;) {
    std::vector<HtmlNode> seen;
    for (const auto& chain : chains) {
      if (std::find(seen.begin(), seen.end(), chain[depth]) == seen.end()) seen.push_back(chain[depth]);
    }
    // Example: 10 links held by 3 <ul> elements. At that depth seen=3, and 3*2 < 10, so the <ul>
    // level holds the blocks.
    if (seen.size() * 2 < chains.size()) return depth;
    // Walking upward, the first single common ancestor is the deepest one. It is used when no
    // level splits the links into blocks.
    if (seen.size() == 1 && shared == 0) shared = depth;
  }
  return shared;
}

std::vector<LinkBlock> blocksOf(const LinkGroup& group, std::size_t& depth) {
  std::vector<std::vector<HtmlNode>> chains;
  for (const PageLink& link : group.links) chains.push_back(elementChainOf(link.anchor));
  depth = blockDepth(chains);
  std::vector<LinkBlock> blocks;
  for (std::size_t at = 0; at < chains.size(); ++at) {
    // Each link joins the block of its ancestor at that depth, and blocks keep first-seen order.
    const HtmlNode element = chains[at][depth];
    auto found = std::find_if(blocks.begin(), blocks.end(), [&](const LinkBlock& b) { return b.element == element; });
    if (found == blocks.end()) found = blocks.insert(blocks.end(), LinkBlock{element, {}, {}});
    found->urls.push_back(group.links[at].url);
    found->anchors.push_back(group.links[at].anchor);
  }
  return blocks;
}

// The blocks that make the list: newest-first ones dropped, then those whose links all stand in
// the others.
std::vector<LinkBlock> listBlocks(std::vector<LinkBlock> blocks) {
  std::vector<LinkBlock> kept;
  for (LinkBlock& block : blocks) {
    if (!runsBackwards(block.urls)) kept.push_back(std::move(block));
  }
  // The index does not advance after an erase. Stopping at one block means a block that is fully
  // covered by others never removes the last survivor.
  for (std::size_t at = 0; at < kept.size() && kept.size() > 1;) {
    std::set<std::string> others;
    for (std::size_t other = 0; other < kept.size(); ++other) {
      if (other != at) others.insert(kept[other].urls.begin(), kept[other].urls.end());
    }
    const bool covered = std::all_of(kept[at].urls.begin(), kept[at].urls.end(),
                                     [&](const std::string& url) { return others.contains(url); });
    if (covered) {
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      ++at;
    }
  }
  return kept;
}

// Where the list's own run starts in a block that first shows some of its links again (the
// newest chapters): the first link from which on every link of the block comes; 0 when none.
std::size_t ownRunStart(const LinkBlock& block) {
  // Example: URLs [5,4,1,2,3,4,5] have 5 distinct. From index 1 all 5 remain, and from index 2
  // [1,2,3,4,5] still has all 5. From index 3 only 4 remain, so the loop stops and start is 2.
  const std::size_t all = distinctUrls(block.urls).size();
  std::size_t start = 0;
  for (std::size_t at = 1; at < block.urls.size(); ++at) {
    const std::vector<std::string> rest(block.urls.begin() + static_cast<std::ptrdiff_t>(at), block.urls.end());
    if (distinctUrls(rest).size() < all) break;
    start = at;
  }
  return start;
}

HtmlNode previousElement(HtmlNode node) {
  HtmlNode previous;
  // The nearest earlier element sibling, with text nodes skipped. It is null when `node` is the
  // first element.
  for (HtmlNode at = node.parent().firstChild(); !at.isNull() && at != node; at = at.nextSibling()) {
    if (at.isElement()) previous = at;
  }
  return previous;
}

// How many elements named `name` stand before `node` among its siblings, `node` itself counted.
int ordinalAmongSiblings(HtmlNode node) {
  int ordinal = 0;
  // Counts same-named element siblings up to and including `node`, which gives the 1-based index
  // that XPath expects.
  for (HtmlNode at = node.parent().firstChild(); !at.isNull(); at = at.nextSibling()) {
    if (at.isElement() && at.name() == node.name()) ++ordinal;
    if (at == node) break;
  }
  return ordinal;
}

// The relative selector from a block down to its links ("li > a").
std::string linkPathBelow(const HtmlNode& block, const HtmlNode& anchor) {
  std::vector<HtmlNode> chain = elementChainOf(anchor);
  const auto top = std::find(chain.begin(), chain.end(), block);
  std::string path;
  // When `block` is not in the chain, only the anchor's own name is used.
  for (auto at = top == chain.end() ? chain.end() - 1 : top + 1; at != chain.end(); ++at) {
    if (!path.empty()) path += " > ";
    path += std::string(at->name());
  }
  return path;
}

std::map<std::string, std::string> linkTitles(const std::vector<LinkBlock>& blocks) {
  std::map<std::string, std::string> titles;
  for (const LinkBlock& block : blocks) {
    // emplace keeps the first text seen for a URL.
    for (std::size_t at = 0; at < block.urls.size(); ++at) titles.emplace(block.urls[at], textOf(block.anchors[at]));
  }
  return titles;
}

bool readsAsExpected(const SiteProfile& site, const ChapterListProfile& list, const ProfilePage& page,
                     const std::vector<std::string>& expected) {
  // Tested on a copy, so `site` is untouched. The read must match `expected` exactly, in order.
  SiteProfile profile = site;
  profile.book.chapters = list;
  Result<ChapterLinks> links = readChapterListPage(profile, page);
  return links.isOk() && links->urls == expected;
}

// The list as one XPath expression: the links after the heading that ends the newest-first run.
Result<ChapterListProfile> afterHeading(const LinkBlock& block, std::size_t start, std::size_t depth) {
  const std::vector<HtmlNode> chain = elementChainOf(block.anchors[start]);
  // `item` is the block's child that holds the first link of the run. Its previous element sibling
  // must be the heading.
  const HtmlNode item = chain.at(depth + 1);
  const HtmlNode heading = previousElement(item);
  // With no heading, or with an element of the items' own tag before the item, nothing separates
  // the newest chapters from the list.
  if (heading.isNull() || heading.name() == item.name()) {
    return refusal(LearnRefusal::noRepeatedLinks,
                   "the newest chapters stand right before the chapter list, with no heading between them");
  }
  ChapterListProfile list;
  // Gives a shape like "<block xpath>/h3[2]/following-sibling::dd//a", meaning the links in every
  // item after that heading.
  list.links = CssQuery{xpathOf(block.element) + "/" + std::string(heading.name()) + "[" +
                            std::to_string(ordinalAmongSiblings(heading)) +
                            "]/following-sibling::" + std::string(item.name()) + "//a",
                        "href"};
  return list;
}

// The pick that makes `selected` give the kept blocks; nothing when none does.
std::optional<ChapterBlockPick> pickFor(const std::vector<HtmlNode>& selected, const std::vector<LinkBlock>& kept,
                                        bool exactOnly) {
  std::vector<HtmlNode> wanted;
  for (const LinkBlock& block : kept) wanted.push_back(block.element);
  // The exact element list gives `all`. Otherwise a single wanted block can still be picked as the
  // last, first or largest one among those selected.
  if (selected == wanted) return ChapterBlockPick::all;
  if (exactOnly || wanted.size() != 1 || selected.empty()) return std::nullopt;
  if (selected.back() == wanted.front()) return ChapterBlockPick::last;
  if (selected.front() == wanted.front()) return ChapterBlockPick::first;
  // A `largest` guess is only taken if readsAsExpected then confirms it.
  return ChapterBlockPick::largest;
}

// The list as a block selector and pick that give the kept blocks' links, checked on the page.
Result<ChapterListProfile> inBlocks(const SiteProfile& site, const ProfilePage& page,
                                    const std::vector<LinkBlock>& kept, const std::vector<std::string>& expected) {
  const std::string below = linkPathBelow(kept.front().element, kept.front().anchors.front());
  const std::vector<std::string> candidates = selectorCandidates(kept.front().element);
  // Every candidate selector is first tried for an exact match, before any approximate pick is
  // considered.
  for (bool exactOnly : {true, false}) {
    for (const std::string& selector : candidates) {
      Result<std::vector<HtmlNode>> selected = selectElements(selector, page.root(), "book.chapters.block");
      if (!selected.isOk()) continue;
      const std::optional<ChapterBlockPick> pick = pickFor(*selected, kept, exactOnly);
      if (!pick) continue;
      // The fourth field is left empty.
      const ChapterListProfile list{CssQuery{below, "href"}, selector, *pick, std::monostate{}};
      if (readsAsExpected(site, list, page, expected)) return list;
    }
  }
  return refusal(LearnRefusal::noRepeatedLinks, "no selector picks the chapter list's blocks alone");
}

std::vector<std::string> keptUrls(const std::vector<LinkBlock>& kept) {
  std::vector<std::string> urls;
  for (const LinkBlock& block : kept) urls.insert(urls.end(), block.urls.begin(), block.urls.end());
  return distinctUrls(urls);
}

// `largest` and any other value fall through to the return after the switch.
std::string pickName(ChapterBlockPick pick) {
  switch (pick) {
    case ChapterBlockPick::all:
      return "all";
    case ChapterBlockPick::first:
      return "first";
    case ChapterBlockPick::last:
      return "last";
    case ChapterBlockPick::largest:
      break;
  }
  return "largest";
}

}  // namespace

Result<FoundChapterList> findChapterList(const SiteProfile& site, const ProfilePage& bookPage) {
  const std::vector<LinkGroup> groups = linkGroups(bookPage);
  const LinkGroup* group = bestGroup(groups);
  if (group == nullptr) {
    return refusal(LearnRefusal::noRepeatedLinks, "the book page has no repeated group of links to read as chapters");
  }
  std::size_t depth = 0;
  const std::vector<LinkBlock> blocks = blocksOf(*group, depth);
  std::vector<LinkBlock> kept = listBlocks(blocks);
  // If every block was dropped as newest-first, the whole group is used instead.
  if (kept.empty()) kept = blocks;
  FoundChapterList found;
  found.pattern = group->pattern;
  found.titles = linkTitles(kept);
  // A newest-first head is only cut when a single block remains.
  const std::size_t start = kept.size() == 1 ? ownRunStart(kept.front()) : 0;
  if (start > 0) {
    const LinkBlock& block = kept.front();
    // The expected URLs run from `start` on, each once.
    found.urls = distinctUrls({block.urls.begin() + static_cast<std::ptrdiff_t>(start), block.urls.end()});
    Result<ChapterListProfile> list = afterHeading(block, start, depth);
    if (!list.isOk()) return list.status();
    if (!readsAsExpected(site, *list, bookPage, found.urls)) {
      return refusal(LearnRefusal::noRepeatedLinks, "the chapter list cannot be told apart from the newest chapters");
    }
    found.list = std::move(list).value();
    found.how = std::to_string(start) + " newest chapters cut off before the list's heading";
    return found;
  }
  found.urls = keptUrls(kept);
  Result<ChapterListProfile> list = inBlocks(site, bookPage, kept, found.urls);
  if (!list.isOk()) return list.status();
  found.list = std::move(list).value();
  // Example result: "2 of 3 blocks "div.list" (pick all)".
  found.how = std::to_string(kept.size()) + " of " + std::to_string(blocks.size()) + " blocks \"" + found.list.block +
              "\" (pick " + pickName(found.list.pick) + ")";
  return found;
}

}  // namespace nc
