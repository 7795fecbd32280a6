/*
 * Compresses a whole buffer in one call into a zlib stream, doubling the output whenever it fills,
 * until deflate reports the stream's end.
 */
#include "page_layout/pdf_deflate.h"

#include "page_layout/layout_error.h"

#include <zlib.h>

#include <algorithm>

namespace tabulon {

std::string _pdf_deflate(std::string_view data, const char* what)
{
    const auto failed = [what] {
        return LayoutError(std::string(what) + " ließ sich nicht komprimieren.");
    };
    z_stream stream{};
    if (deflateInit(&stream, PDF_DEFLATE_LEVEL) != Z_OK) {
        throw failed();
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    // Text and glyph ids shrink to well under a third; the output grows when it needs more.
    std::string out(std::max<size_t>(data.size() / 3, 64), '\0');
    int status = Z_OK;
    while (status == Z_OK) {
        // A full buffer is doubled, 64 bytes to 128 for instance, so the next deflate call has
        // room; 30,000 input bytes start with 10,000.
        if (stream.total_out == out.size()) {
            out.resize(out.size() * 2);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    }
    // Only the bytes written are kept, and the stream is freed before any error is thrown.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw failed();
    }
    return out;
}

}  // namespace tabulon
