/*
 * Keeps received e-invoice files in the "Eingang" folder beside a company's archive of its own
 * invoices. folder_for_config loads the company config to find that archive folder, and
 * folder_beside steps one level up from it. base_name_of builds the file name from seller, number
 * and date. keep creates the folder and picks .pdf or .xml by the same PDF-header test the reader
 * uses. It then passes the original bytes to keep_once and turns the outcome into a Kept with a
 * German message.
 */
#include "einvoice_reader/inbox_archive.h"

#include "delivery/file_delivery_error.h"
#include "delivery/file_name_rules.h"
#include "delivery/stored_file.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/config_paths.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace tabulon {

InboxArchive::InboxArchive(QString folder) : folder_(std::move(folder)) {}

QString InboxArchive::folder_beside(const QString& archive_folder)
{
    // Made absolute first so that a relative archive folder resolves against the working
    // directory; cleanPath folds the "..", e.g. "/data/Archiv" gives "/data/Eingang".
    return QDir::cleanPath(QFileInfo(archive_folder).absoluteFilePath() + QStringLiteral("/../") + FOLDER);
}

QString InboxArchive::folder_for_config(const QString& config_path)
{
    return folder_beside(archive_folder(config_path, CompanyConfig::load(config_path).output));
}

QString InboxArchive::base_name_of(const Invoice& invoice)
{
    const QString number = clean_filename_part(invoice.invoice_number);
    // Without an invoice date this part is empty and is dropped below.
    const QString date = invoice.invoice_date ? invoice.invoice_date->toString(Qt::ISODate) : QString();
    QStringList parts;
    // Empty parts are skipped so no leading or doubled underscores appear; an invoice with only a
    // seller name gets that name alone.
    for (const QString& part : {clean_filename_part(invoice.seller.name), number, date}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return safe_base_name(parts.join(u'_'), number, date);
}

InboxArchive::Kept InboxArchive::keep(const ReceivedInvoice& received, const QString& source) const
{
    // Both checks must pass before anything is written.
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isDir()) {
        throw FileDeliveryError(QStringLiteral("Der Ordner „%1“ für das Eingangsarchiv lässt sich nicht anlegen.")
                                    .arg(QDir::toNativeSeparators(folder_))
                                    .toStdString());
    }
    // The extension follows the bytes, not the source's name, so a PDF is stored as .pdf whatever
    // it was called.
    const bool pdf = received.original.left(1024).contains("%PDF-");
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".xml");
    const QString base_name = base_name_of(received.invoice);
    const std::optional<KeptCopy> kept =
        keep_once(folder_, base_name, extension, received.original, QFileInfo::exists(source) ? source : QString());
    if (!kept) {
        throw FileDeliveryError(QStringLiteral("Kein freier Name im Eingangsarchiv „%1“ für „%2“.")
                                    .arg(QDir::toNativeSeparators(folder_), base_name + extension)
                                    .toStdString());
    }
    const QString shown = QDir::toNativeSeparators(kept->path);
    // Nothing was written; the path points at the identical file already in the folder.
    if (kept->already_kept) {
        return {kept->path, false,
                QStringLiteral("Diese Rechnung liegt schon unverändert im Eingangsarchiv: %1").arg(shown)};
    }
    // The message names both the name that was taken and the numbered name actually used.
    if (kept->first_name_taken) {
        return {kept->path, true,
                QStringLiteral("Im Eingangsarchiv liegt schon eine andere Datei „%1“ – diese Rechnung wurde als „%2“ "
                               "abgelegt.")
                    .arg(base_name + extension, QFileInfo(kept->path).fileName())};
    }
    return {kept->path, true, QStringLiteral("Im Eingangsarchiv abgelegt: %1").arg(shown)};
}

}  // namespace tabulon
