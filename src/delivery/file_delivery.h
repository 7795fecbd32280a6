#pragma once

#include "delivery/file_delivery_error.h"
#include "delivery/file_name_rules.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tabulon {

// File-name variables in the caller's order: name -> value as text (amounts as their plain
// decimal text). A later entry with a name already present replaces that entry's value.
using FilenameVariables = std::vector<std::pair<QString, QString>>;

// What one delivery stored.
struct DeliveredFiles {
    // The name the files carry, without extension: the pattern's name, or with "_2", "_3", ...
    // when another file already has that name. The e-mail's attachments are named so too.
    QString base_name;
    // The PDF's path first, then the XML's; a file that was there with the same content counts.
    QStringList paths;
    // German notes for the user: a name that was taken, a file that was already saved.
    QStringList notes;
};

// Stores the finished files of an invoice in the output folder and puts a write-once copy of
// each into the archive folder. Nothing is ever replaced or written through a link, and nothing
// lands outside the two folders. Holds no state beyond its three settings.
class FileDelivery
{
public:
    // Empty output folder: "eRechnungen" in the home folder; empty archive folder: its
    // sub-folder "Archiv". A leading "~" stands for the home folder. Both folders are created
    // here; throws FileDeliveryError when one cannot be created.
    FileDelivery(const QString& output_dir, const QString& archive_dir, const QString& pattern);

    // Stores the PDF, then the XML (each only when given and not empty) under one base name,
    // and archives each. When a file of that name with other content is in the output folder,
    // both files get the next free name ending in "_2", "_3", ...; a file with the same content
    // is left as it is. Throws FileDeliveryError; a file that could not be stored leaves
    // nothing behind.
    DeliveredFiles deliver(const QString& invoice_number, const std::optional<QDate>& invoice_date,
                           const std::optional<QByteArray>& pdf_bytes,
                           const std::optional<QByteArray>& xml_bytes,
                           const FilenameVariables& filename_vars = {}) const;

    // Stores the files of an invoice that breaks the rules in the sub-folder REVIEW_FOLDER of the
    // output folder, for the user to look at: under the pattern's name, replacing the files an
    // earlier run of that invoice left there (never a folder or a link), and never archived.
    // The final name stays free for the corrected run. Throws FileDeliveryError.
    DeliveredFiles deliver_for_review(const QString& invoice_number, const std::optional<QDate>& invoice_date,
                                      const std::optional<QByteArray>& pdf_bytes,
                                      const std::optional<QByteArray>& xml_bytes,
                                      const FilenameVariables& filename_vars = {}) const;

    // The folder of deliver_for_review.
    QString review_dir() const;

    static inline const QString REVIEW_FOLDER = QStringLiteral("Zu prüfen");

    // The base name (without extension) that deliver starts from for the same arguments,
    // already made safe (see safe_base_name).
    QString _make_filename(const FilenameVariables& filename_vars,
                           const QString& invoice_number = QString(),
                           const std::optional<QDate>& invoice_date = std::nullopt) const;

    // Copies a file just stored at `path` with `bytes` (as stored and read back) into the
    // archive folder. A file of that name is never replaced: with the same content nothing is
    // copied; with other content the copy gets the next free "_2"-style name, and the returned
    // note says so (otherwise the note is empty).
    QString _archive(const QString& path, const QByteArray& bytes) const;

    const QString& output_dir() const { return output_dir_; }
    const QString& archive_dir() const { return archive_dir_; }
    const QString& pattern() const { return pattern_; }

private:
    QString output_dir_;
    QString archive_dir_;
    QString pattern_;
};

}  // namespace tabulon
