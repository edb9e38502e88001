// Text written into the HTML of the fixture sites: the markup characters always as entities, and
// the typographic marks of Chinese prose (quotation marks, ellipsis, dash, middle dot) in the
// style a site's templates use -- named entities (&ldquo;), decimal (&#8220;) or hexadecimal
// (&#x201C;) references, or as they are.
//
// Free functions without state; any thread.
#pragma once

#include <string>
#include <string_view>

namespace nc::demo {

enum class EntityStyle { named, decimal, hexadecimal, literal };

// `utf8` as HTML text or attribute value: & < > " as &amp; &lt; &gt; &quot;, the typographic
// marks in `style`.
std::string entityText(std::string_view utf8, EntityStyle style);

}  // namespace nc::demo
