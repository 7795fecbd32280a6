#include "zugferd/pdf_tidy.h"

#include "zugferd/layout_error.h"
#include "zugferd/qpdf_bytes.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace tabulon {
namespace {

void tag_font_names(QPDF& pdf)
{
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")
            || !object.getKey("/Subtype").isNameAndEquals("/Type0")) {
            continue;
        }
        QPDFObjectHandle descendants = object.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1) {
            continue;
        }
        QPDFObjectHandle cid_font = descendants.getArrayItem(0);
        QPDFObjectHandle font_name = cid_font.getKey("/FontDescriptor").getKey("/FontName");
        if (!font_name.isName() || font_name.getName().find('+') == std::string::npos) {
            continue;
        }
        object.replaceKey("/BaseFont", font_name);
        cid_font.replaceKey("/BaseFont", font_name);
    }
}

}  // namespace

QByteArray _tidy_pdf(const QByteArray& pdf, QSizeF page_size)
{
    try {
        QPDF document;
        document.processMemoryFile("Rechnungslayout", pdf.constData(), static_cast<size_t>(pdf.size()));

        QPDFObjectHandle media_box = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
            QPDFObjectHandle::newReal(page_size.width(), 4), QPDFObjectHandle::newReal(page_size.height(), 4)});
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages()) {
            page.getObjectHandle().replaceKey("/MediaBox", media_box.shallowCopy());
        }
        document.getTrailer().removeKey("/Info");
        tag_font_names(document);

        QPDFWriter writer(document);
        writer.setDeterministicID(true);
        return _write_pdf(writer);
    } catch (const std::exception& error) {
        throw LayoutError(std::string("Die gezeichnete PDF-Seite ist nicht lesbar: ") + error.what());
    }
}

}  // namespace tabulon
