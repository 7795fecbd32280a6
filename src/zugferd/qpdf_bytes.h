#pragma once

// qpdf 11: use std::shared_ptr throughout instead of its old PointerHolder.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/QPDF.hh>

#include <QByteArray>

namespace tabulon {

// Opens `pdf` in `document`. qpdf reads the bytes lazily, so they must stay alive and unchanged
// as long as `document` is used. Throws qpdf's exceptions for bytes that are not a PDF.
void _open_pdf(QPDF& document, const QByteArray& pdf, const char* description);

// Saves `document` to bytes: streams compressed except the XMP metadata (qpdf leaves those
// readable), no encryption, and a trailer /ID derived from the content so that the same
// document always gives the same bytes. Written the way every PDF/A checker accepts, whichever
// part of ISO 19005 it reads: every stream's data is followed by an end-of-line that its
// /Length does not count, then `endstream`; objects stand one by one behind a plain
// cross-reference table, never packed into object streams (an outside page source, such as
// Office's print, may bring them). Each save frames every object afresh, so the last save decides
// what the file has; every save of ours does the same, so no path depends on which came last.
QByteArray _save_pdf(QPDF& document);

}  // namespace tabulon
