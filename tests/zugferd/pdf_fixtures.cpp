/*
 * Builds small PDF files in memory for the tests and reads them back. Some are painted with Qt's
 * QPdfWriter; others are assembled object by object with qpdf. Several builders share an A4 page
 * dictionary and a 2x2 gray image XObject, and most of them end in save(), which writes the
 * document to a byte array. ReadBack keeps the source bytes and the parsed QPDF together, so
 * objects can be inspected after the caller's array is gone. write_temp_file puts fixture bytes
 * below the test home when code under test needs a path instead of bytes.
 */
#include "pdf_fixtures.h"

#include "temp_home.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace tabulon::test {
namespace {

// Writes the whole document to memory with the chosen object stream mode. The QByteArray copies
// the bytes, so the result outlives the writer's Buffer, which is freed when `out` goes out of
// scope.
QByteArray save(QPDF& pdf, qpdf_object_stream_e object_streams = qpdf_o_preserve)
{
    QPDFWriter writer(pdf);
    writer.setObjectStreamMode(object_streams);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

QPDFObjectHandle a4_page(QPDF& pdf, QPDFObjectHandle contents, QPDFObjectHandle resources)
{
    // The MediaBox is A4 in points; /Contents and /Resources are filled in below, so any content
    // stream or content array can be used.
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.276 841.89] >>");
    page.replaceKey("/Contents", contents);
    page.replaceKey("/Resources", resources);
    // addPage needs an indirect page object, so the dictionary is registered with `pdf` before it
    // is returned.
    return pdf.makeIndirectObject(page);
}

QPDFObjectHandle gray_image(QPDF& pdf, std::optional<bool> interpolate)
{
    // Holds 4 bytes of data, one byte per pixel for Width 2 times Height 2 at 8 bits of
    // DeviceGray.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(4, '\x80'));
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(2));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(2));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // An empty optional leaves /Interpolate out entirely, which is different from writing it as
    // false.
    if (interpolate) {
        dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(*interpolate));
    }
    return image;
}

}  // namespace

QByteArray painted_pdf(const std::vector<PaintedPage>& pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // The first page's size is set before painting starts, so `pages` must not be empty.
        writer.setPageSize(pages.front().size);
        writer.setPageMargins(QMarginsF());
        // At 72 dpi one painter unit is one point, so y 40 is near the top and y 780 is near the
        // bottom of an A4 page 842 points high.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (size_t index = 0; index < pages.size(); ++index) {
            if (index > 0) {
                // Later pages take their own size; it must be set before newPage() starts the
                // page.
                writer.setPageSize(pages[index].size);
                writer.newPage();
            }
            painter.drawText(QPointF(40, 40), pages[index].text);
            painter.drawText(QPointF(40, 780), pages[index].text + QStringLiteral(" Fußzeile"));
        }
    }
    return buffer.data();
}

QByteArray office_pdf(const QString& text)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        writer.setTitle(text);
        writer.setCreator(QStringLiteral("Microsoft Excel"));
        QPainter painter(&writer);
        QImage logo(16, 16, QImage::Format_ARGB32);
        logo.fill(QColor(200, 30, 30, 128));
        painter.drawImage(QRectF(40, 40, 64, 64), logo);
        painter.drawText(QPointF(40, 140), text);
    }
    const QByteArray painted = buffer.data();
    QPDF pdf;
    pdf.processMemoryFile("office", painted.constData(), static_cast<size_t>(painted.size()));
    // Every image stream Qt wrote, including any soft mask it created for the translucent logo, is
    // marked to ask for interpolation.
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
            object.getDict().replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
        }
    }
    // qpdf_o_generate packs objects into object streams, which also makes qpdf write a
    // cross-reference stream.
    return save(pdf, qpdf_o_generate);
}

QByteArray image_pdf(const std::vector<ImageSpec>& images)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    std::string content;
    for (size_t index = 0; index < images.size(); ++index) {
        QPDFObjectHandle image = gray_image(pdf, images[index].interpolate);
        if (images[index].has_mask) {
            image.getDict().replaceKey("/SMask", gray_image(pdf, images[index].mask_interpolate));
        }
        // Each image gets its own resource name, /Im0, /Im1 and so on, which the content stream
        // uses.
        const std::string name = "/Im" + std::to_string(index);
        xobjects.replaceKey(name, image);
        // Each image is drawn 100 points square at x 50, and each one sits 120 points lower than
        // the one before: index 0 at y 600, index 2 at y 360.
        content += "q 100 0 0 100 50 " + std::to_string(600 - 120 * static_cast<int>(index)) + " cm " + name + " Do Q\n";
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFPageDocumentHelper(pdf).addPage(
        QPDFPageObjectHelper(a4_page(pdf, QPDFObjectHandle::newStream(&pdf, content), resources)), false);
    return save(pdf);
}

QByteArray content_array_pdf(const std::vector<std::string>& parts)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle contents = QPDFObjectHandle::newArray();
    for (const std::string& part : parts) {
        // Each part becomes a separate stream, and the array keeps the given order.
        contents.appendItem(QPDFObjectHandle::newStream(&pdf, part));
    }
    QPDFPageDocumentHelper(pdf).addPage(
        QPDFPageObjectHelper(a4_page(pdf, contents, QPDFObjectHandle::newDictionary())), false);
    return save(pdf);
}

QByteArray undecodable_content_pdf()
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle broken = QPDFObjectHandle::newStream(&pdf);
    // The raw bytes are stored under a /FlateDecode filter without being compressed, so the stream
    // cannot be decoded even though the document opens.
    broken.replaceStreamData("kein zlib", QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle contents = QPDFObjectHandle::newArray(
        std::vector<QPDFObjectHandle>{QPDFObjectHandle::newStream(&pdf, "q Q\n"), broken});
    QPDFPageDocumentHelper(pdf).addPage(
        QPDFPageObjectHelper(a4_page(pdf, contents, QPDFObjectHandle::newDictionary())), false);
    return save(pdf);
}

QByteArray pageless_pdf()
{
    QPDF pdf;
    pdf.emptyPDF();
    return save(pdf);
}

QByteArray helvetica_pdf(const std::string& text)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    resources.getKey("/Font").replaceKey("/F1", font);
    // `text` goes into the literal string unchanged, and the baseline is at 72, 760 in 12-point
    // /F1.
    const std::string content = "BT /F1 12 Tf 72 760 Td (" + text + ") Tj ET\n";
    QPDFPageDocumentHelper(pdf).addPage(
        QPDFPageObjectHelper(a4_page(pdf, QPDFObjectHandle::newStream(&pdf, content), resources)), false);
    return save(pdf);
}

QByteArray encrypted_pdf(const QByteArray& bytes)
{
    QPDF pdf;
    pdf.processMemoryFile("encrypt", bytes.constData(), static_cast<size_t>(bytes.size()));
    QPDFWriter writer(pdf);
    writer.setR6EncryptionParameters("", "eigentuemer", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

QByteArray changed_pdf(const QByteArray& bytes, const std::function<void(QPDF&)>& change)
{
    QPDF pdf;
    pdf.processMemoryFile("change", bytes.constData(), static_cast<size_t>(bytes.size()));
    change(pdf);
    // Written as changed: qpdf would otherwise decode and recompress what the change put in.
    QPDFWriter writer(pdf);
    // save() uses the default decode level; this writer uses qpdf_dl_none.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

// bytes_ is declared before pdf_, so it is filled first; qpdf then parses from its buffer, which
// lives as long as this object.
ReadBack::ReadBack(QByteArray pdf) : bytes_(std::move(pdf)), pdf_(std::make_unique<QPDF>())
{
    pdf_->processMemoryFile("read-back", bytes_.constData(), static_cast<size_t>(bytes_.size()));
}

std::vector<QPDFObjectHandle> ReadBack::pages()
{
    return pdf_->getAllPages();
}

QByteArray ReadBack::data(QPDFObjectHandle stream)
{
    // qpdf_dl_specialized removes the general filters such as Flate but does not decode lossy
    // image filters.
    const std::shared_ptr<Buffer> buffer = stream.getStreamData(qpdf_dl_specialized);
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

QByteArray ReadBack::page_content(size_t index)
{
    // Only works when /Contents is a single stream, not an array; at() throws std::out_of_range
    // for a page index that does not exist.
    return data(pages().at(index).getKey("/Contents"));
}

QString write_temp_file(const QString& name, const QByteArray& bytes)
{
    const QString path = temp_home() + u'/' + name;
    QFile file(path);
    // A failed open and a short write both throw, so a caller never gets a path to a partly
    // written file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file");
    }
    return path;
}

}  // namespace tabulon::test
