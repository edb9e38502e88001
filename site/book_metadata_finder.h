// Finding how a book page names its book: the title, author, introduction and cover, each from the
// <meta> tags sites fill for sharing (og:novel:book_name, og:title, og:novel:author, og:description,
// og:image) where the page has them, else from the page's markup (microdata, an <h1> the page's
// <title> repeats, an element whose class says "intro" or "cover", the words 作者：), else from the
// <title> itself. Pieces that cannot be found stay unset. Pure; the same thread rules as the page.
#pragma once

#include <string>
#include <vector>

#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

struct FoundBookMetadata {
  Extractor title;
  Extractor author;
  Extractor intro;
  Extractor cover;
  std::string coverHost;           // "host[:port]" of the cover when not the page's own; else empty
  std::vector<std::string> notes;  // how each piece was found, for people
};

FoundBookMetadata findBookMetadata(const ProfilePage& page);

}  // namespace nc
