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
// readable), no encryption, a trailer /ID derived from the content so that the same document
// always gives the same bytes, and in the form that PDF/A checkers of every part of ISO 19005
// accept: an end-of-line after each stream's data, outside its /Length, before `endstream`, and
// every object on its own behind a plain cross-reference table, never inside an object stream
// (PDF/A-1 forbids those; an outside page source may bring them). Every save frames all objects
// afresh, so the last one decides what the file has; all saves share these settings, so no path
// depends on which save came last.
QByteArray _save_pdf(QPDF& document);

}  // namespace tabulon
