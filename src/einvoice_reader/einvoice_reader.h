#pragma once

#include "einvoice_reader/received_invoice.h"

#include <QByteArray>
#include <QString>

namespace tabulon {

// Opens a received e-invoice: XRechnung or Peppol UBL (Invoice, CreditNote), CII XML, or a PDF
// that carries one (ZUGFeRD, Factur-X). Stateless.
class EInvoiceReader
{
public:
    // Files larger than this are refused before they are read.
    static constexpr qint64 MAX_FILE_BYTES = 128 * 1024 * 1024;

    // Throws EInvoiceError with a German sentence for a file that is unreadable, too large, no
    // e-invoice, hostile (document type, entities) or damaged.
    static ReceivedInvoice read_file(const QString& path);

    // The same for bytes in hand; `name` is the file name used in messages.
    static ReceivedInvoice read_bytes(const QByteArray& bytes, const QString& name);

private:
    static ReceivedInvoice _read_xml(const QByteArray& xml, const QString& name);
};

}  // namespace tabulon
