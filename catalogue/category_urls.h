// The URLs of one catalogue category: the listing template and the referer sent with it.
//
// A value type; safe to copy between threads.
#pragma once

#include "text/text.h"

namespace nc {

struct CategoryUrls {
  Text listingTemplate;  // "**" stands for the page number; empty = no category chosen
  Text refererUrl;
};

}  // namespace nc
