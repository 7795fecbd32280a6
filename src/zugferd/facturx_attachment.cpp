/*
 * Opens the PDF and looks for a factur-x.xml entry among its embedded files, answering false
 * rather than throwing when the bytes cannot be parsed.
 */
#include "zugferd/facturx_attachment.h"

#include "page_layout/qpdf_bytes.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <exception>

namespace tabulon {

bool has_facturx_attachment(const QByteArray& pdf)
{
    try {
        QPDF document;
        _open_pdf(document, pdf, "Rechnungs-PDF");
        QPDFObjectHandle names = document.getRoot().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
        if (!names.isArray()) {
            return false;
        }
        // The array alternates name and file specification; index + 1 < count skips a trailing
        // unpaired name, so five items check pairs 0–1 and 2–3.
        for (int index = 0; index + 1 < names.getArrayNItems(); index += 2) {
            QPDFObjectHandle name = names.getArrayItem(index);
            if (name.isString() && name.getUTF8Value() == "factur-x.xml" &&
                names.getArrayItem(index + 1).isDictionary()) {
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tabulon
