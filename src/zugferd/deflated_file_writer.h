#pragma once

#include "page_layout/pdf_deflater.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtGlobal>

#include <string>
#include <string_view>

namespace tabulon {

// A file to embed in a PDF, compressed for /FlateDecode, with its length and MD5 for the
// embedded file's /Params.
struct DeflatedFile {
    std::string deflated;
    qint64 size = 0;
    QByteArray md5;
};

// Builds a DeflatedFile from pieces, so that a file written in pieces (the CII of a long invoice)
// is never held uncompressed.
class DeflatedFileWriter
{
public:
    // Ready for the first piece. Throws LayoutError when zlib cannot start.
    DeflatedFileWriter();

    // The whole of `bytes`. Throws LayoutError.
    static DeflatedFile whole(const QByteArray& bytes);

    // Takes the next piece of the file. Throws LayoutError when it cannot be compressed.
    void add(std::string_view piece);
    // Ends the file; the writer takes nothing more. Throws LayoutError.
    DeflatedFile finish();

private:
    PdfDeflater deflater_;
    QCryptographicHash hash_{QCryptographicHash::Md5};
    qint64 size_ = 0;
};

}  // namespace tabulon
