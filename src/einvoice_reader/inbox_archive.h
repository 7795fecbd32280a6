#pragma once

#include "einvoice_reader/received_invoice.h"

#include <QString>

namespace tabulon {

// The company's write-once folder of received invoices, "Eingang", beside its archive of the
// invoices it wrote. It keeps each received file exactly as it came (never a copy drawn again),
// named from supplier, number and date, as tax law asks of received e-invoices.
class InboxArchive
{
public:
    static inline const QString FOLDER = QStringLiteral("Eingang");

    explicit InboxArchive(QString folder);

    // The Eingang folder beside the archive folder of a company's configuration: the archive
    // folder, else the output folder's "Archiv" (and without an output folder the default one).
    static QString folder_of(const QString& output_directory, const QString& archive_directory);

    // "<supplier>_<number>_<YYYY-MM-DD>", each part cleaned so that it cannot leave the folder.
    static QString base_name_of(const Invoice& invoice);

    // What keep() did, and the German sentence that tells the user.
    struct Kept {
        QString path;
        bool written = false;
        QString message;
    };

    // Stores the received bytes under their name and the file's own extension: nothing when a
    // file of that name (or a numbered one) holds the same bytes already; "_2", "_3", ... when
    // another file has the name. `source` (the file it was opened from) lends its modification
    // time. Throws FileDeliveryError with a German text when the folder or the file cannot be
    // written.
    Kept keep(const ReceivedInvoice& received, const QString& source = QString()) const;

private:
    QString folder_;
};

}  // namespace tabulon
