#pragma once

#include <QByteArray>

namespace tabulon {

// Whether `pdf` carries the invoice XML as its factur-x.xml attachment. The PDF stage still
// gives a PDF when the XML cannot be built or embedded; such a PDF is no e-invoice, and the
// pipeline must say so instead of reporting plain success. False for bytes that are no PDF.
bool has_facturx_attachment(const QByteArray& pdf);

}  // namespace tabulon
