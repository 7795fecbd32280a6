#include "zugferd/qpdf_bytes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

namespace tabulon {

void _open_pdf(QPDF& document, const QByteArray& pdf, const char* description)
{
    // Damaged input is reported by the exception that follows, not by warnings on the console.
    document.setSuppressWarnings(true);
    document.processMemoryFile(description, pdf.constData(), static_cast<size_t>(pdf.size()));
}

QByteArray _save_pdf(QPDF& document)
{
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setPreserveEncryption(false);
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

}  // namespace tabulon
