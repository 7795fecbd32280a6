/*
 * Compresses a file piece by piece while hashing it with MD5 and counting its bytes, so that
 * finish returns the deflated stream together with the length and digest of the uncompressed
 * input.
 */
#include "zugferd/deflated_file_writer.h"

namespace tabulon {
namespace {

constexpr char WHAT[] = "Eine eingebettete Datei";

}  // namespace

DeflatedFileWriter::DeflatedFileWriter()
{
    deflater_.begin();
}

DeflatedFile DeflatedFileWriter::whole(const QByteArray& bytes)
{
    DeflatedFileWriter writer;
    writer.add(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return writer.finish();
}

void DeflatedFileWriter::add(std::string_view piece)
{
    deflater_.add(piece, WHAT);
    hash_.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    // The size counts uncompressed bytes, the same bytes the MD5 covers.
    size_ += static_cast<qint64>(piece.size());
}

DeflatedFile DeflatedFileWriter::finish()
{
    return DeflatedFile{deflater_.finish(WHAT), size_, hash_.result()};
}

}  // namespace tabulon
