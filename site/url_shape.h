// The shape of a site's URLs as the profile learner compares them: the origin and the path of an
// absolute URL, its pattern with every run of digits generalised ("/shu/#/#.html"), its runs of
// digits, and how closely a link belongs to a book page (under the book's folder, or naming the
// book's own numbers). Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc {

// "http://host:port" of an absolute URL; empty when it is not one.
std::string originOfUrl(std::string_view url);

// The path and query of an absolute URL ("/b/1.html?x=2"); "/" when it names none.
std::string pathOfUrl(std::string_view url);

// `text` with each run of ASCII digits replaced by one '#'.
std::string digitPattern(std::string_view text);

// The runs of ASCII digits in `text`, in order.
std::vector<std::string> digitRuns(std::string_view text);

// The number a link's last run of digits makes (a chapter's id, mostly); -1 when it has none.
long long lastNumberOf(std::string_view url);

// How closely `url` belongs to the book page `bookUrl`: 2 when it lies in the book page's folder
// (which is not the site's root), 1 when its path names every number the book page's path names,
// else 0.
int bookKinship(std::string_view bookUrl, std::string_view url);

}  // namespace nc
