#pragma once

#include <QByteArray>
#include <QSizeF>

namespace tabulon {

// Post-processes a PDF painted by Qt so that it can later become a PDF/A:
// - every page gets the exact `page_size` (points) as its media box (Qt rounds to whole points);
// - the document information dictionary (empty title and creator, Qt as producer, a creation
//   date) is removed, since the PDF/A metadata carries none of these and would contradict it;
// - the font, CIDFont and font descriptor dictionaries get one subset-tagged name whose tag is
//   derived from the embedded subset, not from Qt's per-process numbering;
// - the file gets a trailer identifier derived from its content (same page -> same bytes).
// Throws LayoutError when the bytes cannot be read or written as a PDF.
QByteArray _tidy_pdf(const QByteArray& pdf, QSizeF page_size);

}  // namespace tabulon
