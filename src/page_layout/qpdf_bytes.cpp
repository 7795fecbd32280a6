#include "page_layout/qpdf_bytes.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

namespace tabulon {
namespace {

// The end of qpdf's output chain: appends to one byte array, so that the written PDF exists
// once instead of as qpdf's pieces, their joined buffer and a copy of that.
class ByteArraySink : public Pipeline
{
public:
    explicit ByteArraySink(QByteArray& out) : Pipeline("Rechnungs-PDF", nullptr), out_(out) {}

    void write(unsigned char const* data, size_t length) override
    {
        out_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
    void finish() override {}

private:
    QByteArray& out_;
};

}  // namespace

void _open_pdf(QPDF& document, const QByteArray& pdf, const char* description)
{
    // Damaged input is reported by the exception that follows, not by warnings on the console.
    document.setSuppressWarnings(true);
    document.processMemoryFile(description, pdf.constData(), static_cast<size_t>(pdf.size()));
}

QByteArray _save_pdf(QPDF& document)
{
    QPDFWriter writer(document);
    writer.setPreserveEncryption(false);
    writer.setDeterministicID(true);
    writer.setNewlineBeforeEndstream(true);
    writer.setObjectStreamMode(qpdf_o_disable);
    QByteArray out;
    ByteArraySink sink(out);
    writer.setOutputPipeline(&sink);
    writer.write();
    return out;
}

}  // namespace tabulon
