#pragma once

// qpdf 11: use std::shared_ptr throughout instead of its old PointerHolder.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/QPDF.hh>

#include <QByteArray>

class QPDFWriter;

namespace tabulon {

// Opens `pdf` in `document`. qpdf reads the bytes lazily, so they must stay alive and unchanged
// as long as `document` is used. Throws qpdf's exceptions for bytes that are not a PDF.
void _open_pdf(QPDF& document, const QByteArray& pdf, const char* description);

// Runs `writer`, set up by the caller, and returns what it wrote.
QByteArray _write_pdf(QPDFWriter& writer);

// Saves `document` to bytes: object streams as they were, streams compressed except the XMP
// metadata (qpdf leaves those readable), no encryption, and a trailer /ID derived from the
// content so that the same document always gives the same bytes.
QByteArray _save_pdf(QPDF& document);

}  // namespace tabulon
