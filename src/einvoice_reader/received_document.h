#pragma once

#include "einvoice_reader/inbox_archive.h"
#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_invoice.h"

#include <QByteArray>
#include <QString>

namespace tabulon {

// A received e-invoice opened for reading: the invoice, its check and its readable page, and
// what the window does with them, without a window.
class ReceivedDocument
{
public:
    // Reads, checks and draws the file. Throws EInvoiceError (a file that is no e-invoice) or
    // LayoutError, each with a German text.
    static ReceivedDocument open(const QString& path);

    const ReceivedInvoice& received() const { return received_; }
    const ReceivedVerdict& verdict() const { return verdict_; }
    const QByteArray& page_pdf() const { return page_pdf_; }
    const QString& source_path() const { return source_path_; }

    // "Rechnung R-1 von Verkäufer GmbH".
    QString title() const;
    // "Gültig – keine Regel verletzt." or "Nicht gültig – 2 Fehler.", and the hints' count.
    QString verdict_text() const;
    // The page's file name: the inbox name with ".pdf".
    QString page_file_name() const;

    // Writes the readable page whole to `path`. Throws ConfigError naming the file.
    void save_page(const QString& path) const;
    // Keeps the received file, unchanged, in `inbox_folder` (see InboxArchive::keep).
    InboxArchive::Kept archive(const QString& inbox_folder) const;

private:
    ReceivedInvoice received_;
    ReceivedVerdict verdict_;
    QByteArray page_pdf_;
    QString source_path_;
};

}  // namespace tabulon
