#include "page_layout/pdf_deflater.h"

#include "page_layout/layout_error.h"

#include <algorithm>

namespace tabulon {

PdfDeflater::PdfDeflater()
{
    if (deflateInit(&stream_, 1) != Z_OK) {
        throw LayoutError("Die Komprimierung der Rechnungsseite ließ sich nicht starten.");
    }
}

PdfDeflater::~PdfDeflater()
{
    deflateEnd(&stream_);
}

std::string PdfDeflater::deflate(std::string_view data, const char* what)
{
    deflateReset(&stream_);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    // Text and glyph ids shrink to well under a third; the output grows when it needs more.
    std::string out(std::max<size_t>(data.size() / 3, 64), '\0');
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream_.total_out == out.size()) {
            out.resize(out.size() * 2);
        }
        stream_.next_out = reinterpret_cast<Bytef*>(out.data() + stream_.total_out);
        stream_.avail_out = static_cast<uInt>(out.size() - stream_.total_out);
        status = ::deflate(&stream_, Z_FINISH);
    }
    if (status != Z_STREAM_END) {
        throw LayoutError(std::string(what) + " ließ sich nicht komprimieren.");
    }
    out.resize(stream_.total_out);
    return out;
}

}  // namespace tabulon
