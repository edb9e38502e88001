#include "demo-site/network_hostile_pages.h"

namespace nc::demo {
namespace {

constexpr int kTrickleBook = kFirstNetworkBook;
constexpr int kLinkedBook = kFirstNetworkBook + 1;
constexpr int kOtherHostBooks = 3;

// One listing element as JSON text; the arguments are spliced in unescaped, so callers pass only
// strings without quotes or backslashes.
std::string element(const std::string& urlList, const std::string& title) {
  return "{\"url_list\":\"" + urlList + "\",\"author\":\"network\",\"articlename\":\"" + title + "\",\"intro\":\"x\"}";
}

std::string otherHost(int otherPort) {
  return "@127.0.0.1:" + std::to_string(otherPort);
}

}  // namespace

std::optional<HostileReply> networkListing(int sortId, int page, int otherPort) {
  // Only sortid 1..4 (up to the last enum value) is handled here; 0, negatives and 5 upward return
  // nullopt.
  if (sortId < 1 || sortId > static_cast<int>(NetworkCategory::tricklingChapter)) return std::nullopt;
  HostileReply reply;
  reply.contentType = "application/json; charset=utf-8";
  const auto category = static_cast<NetworkCategory>(sortId);
  if (category == NetworkCategory::denseListing) {
    if (page > kDenseListingPages) {
      reply.body = "[]";
      return reply;
    }
    reply.body.reserve(kDenseListingBytes + 2);
    // Grows in 3-byte ",{}" steps while one more step stays under the limit, then closes the
    // array, so the finished body never exceeds kDenseListingBytes.
    reply.body = "[{}";
    while (reply.body.size() + 3 < kDenseListingBytes) reply.body += ",{}";
    reply.body += "]";
    return reply;
  }
  // The other network categories have a single page; any later page is an empty array, which ends
  // the listing.
  if (page != 1) {
    reply.body = "[]";
    return reply;
  }
  switch (category) {
    case NetworkCategory::tricklingListing:
      reply.body = "[" + element("/book/1/", "slow") + "]";
      reply.trickle = true;
      return reply;
    case NetworkCategory::otherHostLinks:
      reply.body = "[" + element("/book/" + std::to_string(kLinkedBook) + "/", "links to another host");
      for (int n = 0; n < kOtherHostBooks; ++n) {
        reply.body += "," + element(otherHost(otherPort) + "/book/" + std::to_string(n + 1) + "/", "elsewhere");
      }
      reply.body += "]";
      return reply;
    case NetworkCategory::tricklingChapter:
      reply.body = "[" + element("/book/" + std::to_string(kTrickleBook) + "/", "slow chapter") + "]";
      return reply;
    default:
      return std::nullopt;
  }
}

std::optional<HostileReply> networkBookPage(int bookId, int chapter, int otherPort) {
  if (bookId != kTrickleBook && bookId != kLinkedBook) return std::nullopt;
  HostileReply reply;
  const std::string base = "/book/" + std::to_string(bookId) + "/";
  // Chapter 0 stands for the book's index: two chapter links written as "href =", the second one
  // prefixed with the other host for kLinkedBook only.
  if (chapter == 0) {
    reply.body = "<html><meta content=\"第2章\">\n<a href =\"" + base + "1.html\">c</a>\n";
    // The second link leads to another host once glued to the origin.
    reply.body += bookId == kLinkedBook ? "<a href =\"" + otherHost(otherPort) + base + "2.html\">c</a>\n"
                                        : "<a href =\"" + base + "2.html\">c</a>\n";
    reply.body += "</html>\n";
    return reply;
  }
  reply.body = "<span class=\"title\">" + std::to_string(chapter) + "</span>\n<br /><br />p<br /><br />\n";
  // Only the trickling book's chapter pages are sent slowly; the linked book's chapters arrive
  // whole.
  reply.trickle = bookId == kTrickleBook;
  return reply;
}

}  // namespace nc::demo
