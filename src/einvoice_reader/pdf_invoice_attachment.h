#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tabulon {

// The invoice XML that a ZUGFeRD / Factur-X / XRechnung PDF carries as an embedded file.
struct PdfInvoiceAttachment {
    QByteArray xml;
    // The embedded file's name ("factur-x.xml").
    QString name;
    // The PDF's other embedded files, by name.
    QStringList other_files;

    // The embedded file names that hold the invoice, in the order they are looked for.
    static const QStringList INVOICE_FILE_NAMES;

    // Reads `pdf` (named `source` in messages) with qpdf. Throws EInvoiceError "Diese PDF enthält
    // keine E-Rechnung" when none of the names is embedded, and a German refusal when the PDF or
    // the attachment is damaged or the attachment is larger than any invoice.
    static PdfInvoiceAttachment extract(const QByteArray& pdf, const QString& source);
};

}  // namespace tabulon
