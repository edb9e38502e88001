// The "epub" format: a book as an EPUB 3 publication that EPUB 2 readers can open as well.
//
// The package holds the book's title, author (dc:creator), intro (dc:description), language zh,
// an identifier made from the source URL (urn:uuid, the same at every export) and, as
// dcterms:modified, the latest fetch of its chapters; a title page; one XHTML file per chapter
// (its title as heading, one <p> per paragraph); the navigation document as the table of
// contents, listed in the reading order after the title page; and toc.ncx for EPUB 2 readers.
// Every text is escaped, and characters a document cannot hold become U+FFFD (formats/xml_text.h).
// The container's "mimetype" comes first, stored; everything else is deflated. Nothing depends
// on the clock: the same book always gives the same bytes. Stateless; safe from any thread.
#pragma once

#include <string>

#include "base/status.h"
#include "formats/export_book.h"

namespace nc {

// Replaces `bytes` with the EPUB file's content.
Status renderEpub(const ExportBook& book, std::string& bytes);

// The file name of a chapter's document inside the package's folder ("chapter0007.xhtml").
std::string epubChapterFileName(std::int64_t position);

}  // namespace nc
