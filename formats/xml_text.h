// Text an XML document can hold.
//
// XML 1.0 cannot carry control characters other than tab, line feed and carriage return, nor
// U+FFFE and U+FFFF, and a document's bytes must be valid UTF-8; the reading systems of EPUB
// books (HTML parsers) refuse DEL and the C1 controls and the other noncharacters as well. Each
// such character, and each maximal invalid UTF-8 sequence, becomes U+FFFD, so that no text from
// a site can break a document. Line ends become line feeds, as an XML parser reads them anyway.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace nc {

// True when `codePoint` may appear in a document's text.
bool isDocumentCharacter(char32_t codePoint);

// `text` with every character a document cannot hold replaced by U+FFFD, and CR LF or CR
// alone as LF.
std::string documentText(std::string_view text);

}  // namespace nc
