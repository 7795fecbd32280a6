/*
 * Keeps one zlib stream open for the object's life and resets it for each output, so deflate and
 * the begin, add, finish sequence each give an independent stream, written into a buffer that
 * doubles when full.
 */
#include "page_layout/pdf_deflater.h"

#include "page_layout/layout_error.h"

#include <algorithm>
#include <utility>

namespace tabulon {
namespace {

constexpr size_t SMALLEST_OUTPUT = 64;

}  // namespace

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
    // Resetting drops whatever an earlier stream left, so every call starts a fresh zlib stream.
    deflateReset(&stream_);
    // Text and glyph ids shrink to well under a third; the output grows when it needs more.
    out_.assign(std::max(data.size() / 3, SMALLEST_OUTPUT), '\0');
    _run(data, Z_FINISH, what);
    out_.resize(stream_.total_out);
    // out_ is handed over; the next deflate or begin assigns it afresh before anything is written.
    return std::move(out_);
}

void PdfDeflater::begin()
{
    deflateReset(&stream_);
    out_.assign(SMALLEST_OUTPUT, '\0');
}

void PdfDeflater::add(std::string_view piece, const char* what)
{
    _run(piece, Z_NO_FLUSH, what);
}

std::string PdfDeflater::finish(const char* what)
{
    // No input is left; Z_FINISH only flushes what add passed in and closes the stream.
    _run({}, Z_FINISH, what);
    out_.resize(stream_.total_out);
    return std::move(out_);
}

void PdfDeflater::_run(std::string_view data, int flush, const char* what)
{
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        if (stream_.total_out == out_.size()) {
            out_.resize(out_.size() * 2);
        }
        stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + stream_.total_out);
        stream_.avail_out = static_cast<uInt>(out_.size() - stream_.total_out);
        const int status = ::deflate(&stream_, flush);
        // Without Z_FINISH a call is done once zlib took all input and still had output room, so
        // nothing waits inside; with it, only the stream's end counts.
        if (flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out > 0) {
            return;
        }
        if (status != Z_OK) {
            throw LayoutError(std::string(what) + " ließ sich nicht komprimieren.");
        }
    }
}

}  // namespace tabulon
