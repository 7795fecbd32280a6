/*
 * Wraps one received e-invoice file for display. open reads, checks and renders it once and keeps
 * the results; the other methods only format or write what open stored.
 */
#include "einvoice_reader/received_document.h"

#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/received_page.h"
#include "platform/whole_file.h"

#include <QFileInfo>

namespace tabulon {

// The steps run in this order because each uses the previous one's result; an exception from
// reading or rendering leaves no document.
ReceivedDocument ReceivedDocument::open(const QString& path)
{
    ReceivedDocument document;
    document.received_ = EInvoiceReader::read_file(path);
    document.verdict_ = ReceivedCheck::check(document.received_);
    document.page_pdf_ = received_page_pdf(document.received_);
    document.source_path_ = QFileInfo(path).absoluteFilePath();
    return document;
}

QString ReceivedDocument::title() const
{
    const Invoice& invoice = received_.invoice;
    // Type code 381 is shown as Gutschrift, every other code as Rechnung.
    const QString kind = invoice.type_code == u"381" ? QStringLiteral("Gutschrift") : QStringLiteral("Rechnung");
    return QStringLiteral("%1 %2 von %3").arg(kind, invoice.invoice_number, invoice.seller.name);
}

QString ReceivedDocument::verdict_text() const
{
    // The hint count is appended only when there are hints, for example " 2 Hinweis(e).".
    const QString hints = verdict_.hints.isEmpty() ? QString() : QStringLiteral(" %1 Hinweis(e).").arg(verdict_.hints.size());
    if (verdict_.valid) {
        return QStringLiteral("Gültig – keine Regel verletzt.") + hints;
    }
    return QStringLiteral("Nicht gültig – %1 Fehler.").arg(verdict_.errors.size()) + hints;
}

QString ReceivedDocument::page_file_name() const
{
    return InboxArchive::base_name_of(received_.invoice) + QStringLiteral(".pdf");
}

void ReceivedDocument::save_page(const QString& path) const
{
    write_whole_file(path, page_pdf_);
}

InboxArchive::Kept ReceivedDocument::archive(const QString& inbox_folder) const
{
    // A fresh InboxArchive is built for each call and is given the absolute source path that open
    // stored.
    return InboxArchive(inbox_folder).keep(received_, source_path_);
}

}  // namespace tabulon
