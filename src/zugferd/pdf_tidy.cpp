/*
 * Rewrites a PDF painted by Qt, using qpdf. _tidy_pdf reads the bytes, replaces each page's media
 * box, drops the trailer's /Info entry, renames subset fonts through tag_font_names, and saves
 * through _save_pdf. content_tag computes each new tag from the font's base name and its embedded
 * data.
 */
#include "zugferd/pdf_tidy.h"

#include "zugferd/layout_error.h"
#include "zugferd/qpdf_bytes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QByteArrayView>
#include <QCryptographicHash>

#include <memory>
#include <string>

namespace tabulon {
namespace {

// Qt numbers its subsets in the order of a hash seeded per process, so its tags differ from run
// to run. A tag taken from the embedded subset itself names the same subset alike every time.
std::string content_tag(QPDFObjectHandle descriptor, const std::string& base_name)
{
    // The base name is hashed first, then every font file stream present as stored, so the tag
    // depends on both the name and the subset's bytes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(base_name.data(), static_cast<qsizetype>(base_name.size())));
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        QPDFObjectHandle file = descriptor.getKey(key);
        if (file.isStream()) {
            const std::shared_ptr<Buffer> data = file.getRawStreamData();
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(data->getBuffer()),
                                        static_cast<qsizetype>(data->getSize())));
        }
    }
    const QByteArray digest = hash.result();
    std::string tag;
    // Each of the first six digest bytes picks a capital letter by remainder: byte 31 gives 31 %
    // 26 = 5, which is 'F'.
    for (qsizetype i = 0; i < 6; ++i)
        tag += static_cast<char>('A' + static_cast<unsigned char>(digest[i]) % 26);
    return tag;
}

void tag_font_names(QPDF& pdf)
{
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        // Only Type0 fonts with exactly one descendant font are considered. Names without a '+'
        // carry no subset tag and are left as they are.
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")
            || !object.getKey("/Subtype").isNameAndEquals("/Type0")) {
            continue;
        }
        QPDFObjectHandle descendants = object.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1) {
            continue;
        }
        QPDFObjectHandle cid_font = descendants.getArrayItem(0);
        QPDFObjectHandle descriptor = cid_font.getKey("/FontDescriptor");
        QPDFObjectHandle font_name = descriptor.getKey("/FontName");
        if (!font_name.isName()) {
            continue;
        }
        const std::string qt_name = font_name.getName();
        const std::string::size_type plus = qt_name.find('+');
        if (plus == std::string::npos) {
            continue;
        }
        // getName keeps the leading slash, so the base name is everything after the '+'. The new
        // name is rebuilt with a slash in front.
        const std::string base_name = qt_name.substr(plus + 1);
        QPDFObjectHandle tagged = QPDFObjectHandle::newName("/" + content_tag(descriptor, base_name) + "+" + base_name);
        // The same name goes to the descriptor, the Type0 font and its CIDFont, so all three
        // agree.
        descriptor.replaceKey("/FontName", tagged);
        object.replaceKey("/BaseFont", tagged);
        cid_font.replaceKey("/BaseFont", tagged);
    }
}

}  // namespace

QByteArray _tidy_pdf(const QByteArray& pdf, QSizeF page_size)
{
    try {
        QPDF document;
        document.processMemoryFile("Rechnungslayout", pdf.constData(), static_cast<size_t>(pdf.size()));

        // Width and height are written with four decimal places, so a fractional page size keeps
        // its fraction.
        QPDFObjectHandle media_box = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
            QPDFObjectHandle::newReal(page_size.width(), 4), QPDFObjectHandle::newReal(page_size.height(), 4)});
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages()) {
            // Each page gets its own shallow copy of the array instead of sharing one object.
            page.getObjectHandle().replaceKey("/MediaBox", media_box.shallowCopy());
        }
        document.getTrailer().removeKey("/Info");
        tag_font_names(document);

        return _save_pdf(document);
    } catch (const std::exception& error) {
        throw LayoutError(std::string("Die gezeichnete PDF-Seite ist nicht lesbar: ") + error.what());
    }
}

}  // namespace tabulon
