#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace tabulon {

// Compresses stream data for /FlateDecode at zlib's fastest level: on a 10,000-line invoice the
// default level took twice the time for a sixth fewer bytes. One deflater serves every
// page of a document, so that zlib's tables are set up once.
class PdfDeflater
{
public:
    // Throws LayoutError when zlib cannot start.
    PdfDeflater();
    ~PdfDeflater();
    PdfDeflater(const PdfDeflater&) = delete;
    PdfDeflater& operator=(const PdfDeflater&) = delete;

    // `data` as one zlib stream, in one pass and without a buffer of the input's size beside it.
    // Throws LayoutError with `what` (e.g. "Der Inhalt einer Rechnungsseite") when zlib fails.
    std::string deflate(std::string_view data, const char* what);

    // One zlib stream from data that comes in pieces: begin(), add() for each piece, finish().
    // Throws LayoutError with `what` as deflate() does.
    void begin();
    void add(std::string_view piece, const char* what);
    std::string finish(const char* what);

private:
    // Compresses `data` into out_, which grows as needed; with Z_FINISH up to the stream's end.
    void _run(std::string_view data, int flush, const char* what);

    z_stream stream_{};
    std::string out_;
};

}  // namespace tabulon
