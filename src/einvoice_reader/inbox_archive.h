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

    // The Eingang folder beside an archive folder.
    static QString folder_beside(const QString& archive_folder);
    // The Eingang folder of the company whose config.yaml is `config_path`: beside the archive
    // folder its runs use. Throws ConfigError when the file cannot be read.
    static QString folder_for_config(const QString& config_path);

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
