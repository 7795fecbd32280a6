/*
 * Turns an invoice's PDF and XML bytes into files. The constructor resolves both folders to
 * absolute paths once and creates them. _make_filename fills the pattern and makes it safe.
 * deliver then picks one numbered base name that suits every output, writes each file or leaves an
 * identical one alone, and archives it through _archive before moving to the next.
 * deliver_for_review writes under the plain pattern name into the review sub-folder, replaces what
 * is there and skips the archive. Every failure surfaces as FileDeliveryError with German text,
 * and DeliveredFiles.notes collects the German messages meant for the user.
 */
#include "delivery/file_delivery.h"

#include "delivery/stored_file.h"
#include "invoice_parser/config_paths.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace tabulon {

namespace {

// Absolute, so that the logged and returned paths stay right whatever the working folder.
QString absolute(const QString& path)
{
    // absoluteFilePath resolves against the current folder, and cleanPath then drops "." and ".."
    // segments and doubled separators, so "out/../x" run from "/home/a" gives "/home/a/x".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Only for text shown to the user or put into an error; the paths used for file operations keep
// "/".
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void make_folder(const QString& path)
{
    // Both checks must pass: mkpath must report success (it also does so for an existing folder),
    // and the path must then be a folder. Otherwise construction or delivery stops with the path
    // in the message.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw FileDeliveryError(
            QStringLiteral("Ordner konnte nicht angelegt werden: %1").arg(shown(path)).toStdString());
}

// Overwrites the first entry of that name in place and appends unknown names, so the built-in
// entries stay first and the caller's order is kept.
void set_value(FilenameVariables& table, const QString& name, const QString& value)
{
    for (auto& entry : table) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    table.emplace_back(name, value);
}

// Slashes become "-" before cleaning, so "RE/17" gives "RE-17" rather than the "RE_17"
// clean_filename_part would make of it.
QString number_text(const QString& invoice_number)
{
    QString number = invoice_number;
    number.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return clean_filename_part(number);
}

struct Output {
    QString extension;
    const QByteArray* bytes;
    const char* log_text;
};

}  // namespace

// archive_dir_ is derived from output_dir_ after that member is already absolute, which relies on
// output_dir_ being declared first. The folders are created in that order, and a failure throws
// out of the constructor.
FileDelivery::FileDelivery(const QString& output_dir, const QString& archive_dir,
                           const QString& pattern)
    : output_dir_(absolute(output_dir.isEmpty() ? default_output_directory() : expand_home(output_dir))),
      archive_dir_(archive_dir.isEmpty() ? archive_folder_of(output_dir_) : absolute(expand_home(archive_dir))),
      pattern_(pattern)
{
    make_folder(output_dir_);
    make_folder(archive_dir_);
}

QString FileDelivery::_make_filename(const FilenameVariables& filename_vars,
                                     const QString& invoice_number,
                                     const std::optional<QDate>& invoice_date) const
{
    // Without an invoice date today's date is used, written as eight digits with the year first.
    const QString date = invoice_date.value_or(QDate::currentDate()).toString(QStringLiteral("yyyyMMdd"));
    // Caller values are cleaned like the number. A caller entry named "invoice_number" or "date"
    // replaces the built-in value but keeps its first or second place.
    FilenameVariables table{{QStringLiteral("invoice_number"), number_text(invoice_number)},
                            {QStringLiteral("date"), date}};
    for (const auto& [name, value] : filename_vars)
        set_value(table, name, clean_filename_part(value));

    // Cleaned values contain no braces, so an inserted value cannot bring in a placeholder that a
    // later replacement would fill. Placeholders without a variable stay as written.
    QString name = pattern_;
    for (const auto& [key, value] : table)
        name.replace(QLatin1Char('{') + key + QLatin1Char('}'), value);
    // front() is still the invoice_number entry, possibly with the caller's value. safe_base_name
    // uses it for its fallback name and when shortening.
    return safe_base_name(name, table.front().second, date);
}

DeliveredFiles FileDelivery::deliver(const QString& invoice_number,
                                     const std::optional<QDate>& invoice_date,
                                     const std::optional<QByteArray>& pdf_bytes,
                                     const std::optional<QByteArray>& xml_bytes,
                                     const FilenameVariables& filename_vars) const
{
    DeliveredFiles delivered;
    const QString wanted = _make_filename(filename_vars, invoice_number, invoice_date);
    std::vector<Output> outputs;
    // Absent or empty bytes produce no file, and PDF before XML gives the order of paths.
    if (pdf_bytes && !pdf_bytes->isEmpty())
        outputs.push_back({QStringLiteral(".pdf"), &*pdf_bytes, "PDF gespeichert: %1"});
    if (xml_bytes && !xml_bytes->isEmpty())
        outputs.push_back({QStringLiteral(".xml"), &*xml_bytes, "XML gespeichert: %1"});

    // One name for both files: the first under which each is either new or already there
    // with the same bytes, so that a re-run of the same invoice writes nothing.
    const QDir folder(output_dir_);
    // Tries numbers from 1 upward. A number is accepted only when no output's name at that number
    // is Taken, so both files always share one number. With no outputs, 1 is accepted at once.
    int number = 1;
    for (;; ++number) {
        if (number > MAX_NAME_NUMBER)
            throw FileDeliveryError(QStringLiteral("Kein freier Dateiname für „%1“ in „%2“.")
                                        .arg(wanted, shown(output_dir_))
                                        .toStdString());
        bool usable = true;
        for (const Output& output : outputs)
            usable = usable && name_state(folder.filePath(numbered_name(wanted, number) + output.extension),
                                          *output.bytes) != NameState::Taken;
        if (usable)
            break;
    }
    delivered.base_name = numbered_name(wanted, number);

    // The state is checked again per file, because the folder can change between the search and
    // the write.
    for (const Output& output : outputs) {
        const QString path = folder.filePath(delivered.base_name + output.extension);
        try {
            // An identical file is not rewritten, but it is still archived and counted in paths.
            if (name_state(path, *output.bytes) == NameState::SameContent) {
                const QString note = QStringLiteral("„%1“ ist bereits unverändert gespeichert – nichts neu "
                                                    "geschrieben.")
                                         .arg(QFileInfo(path).fileName());
                qCInfo(lc_delivery).noquote() << note;
                delivered.notes << note;
            } else {
                // A false result means the name was not free for a new file at the moment of
                // writing; the user is asked to run again rather than risk overwriting.
                if (!store_new_file(path, *output.bytes))
                    throw FileDeliveryError(QStringLiteral("„%1“ wurde gleichzeitig von einem anderen Vorgang "
                                                           "angelegt – bitte die Rechnung erneut erstellen.")
                                                .arg(shown(path))
                                                .toStdString());
                qCInfo(lc_delivery).noquote() << QString::fromUtf8(output.log_text).arg(path);
                // Only a number above 1 means the wanted name held other content, so only then is
                // the user told about the changed name.
                if (number > 1) {
                    delivered.notes << QStringLiteral("Im Ausgabeordner gibt es schon eine andere Datei "
                                                      "„%1“ – diese Rechnung wurde als „%2“ gespeichert.")
                                           .arg(wanted + output.extension, delivered.base_name + output.extension);
                }
            }
            // Each file is archived before the next output is written, so a failing archive stops
            // the XML from being stored.
            const QString archive_note = _archive(path, *output.bytes);
            if (!archive_note.isEmpty())
                delivered.notes << archive_note;
        } catch (const FileDeliveryError& error) {
            // With nothing stored yet the error passes on unchanged. Otherwise the already stored
            // paths are appended so the user knows which files exist.
            if (delivered.paths.isEmpty())
                throw;
            throw FileDeliveryError(QStringLiteral("%1\nBereits gespeichert: %2")
                                        .arg(QString::fromUtf8(error.what()), shown(delivered.paths.join(", ")))
                                        .toStdString());
        }
        delivered.paths << path;
    }
    return delivered;
}

QString FileDelivery::review_dir() const
{
    return QDir(output_dir_).filePath(REVIEW_FOLDER);
}

DeliveredFiles FileDelivery::deliver_for_review(const QString& invoice_number,
                                                const std::optional<QDate>& invoice_date,
                                                const std::optional<QByteArray>& pdf_bytes,
                                                const std::optional<QByteArray>& xml_bytes,
                                                const FilenameVariables& filename_vars) const
{
    // No numbering here: the review copy always takes the plain pattern name, and the folder is
    // created on every call.
    DeliveredFiles delivered;
    delivered.base_name = _make_filename(filename_vars, invoice_number, invoice_date);
    const QString folder = review_dir();
    make_folder(folder);
    // Pointers to the optionals keep the loop from copying the bytes.
    for (const auto& [extension, bytes] : {std::pair{QStringLiteral(".pdf"), &pdf_bytes},
                                           std::pair{QStringLiteral(".xml"), &xml_bytes}}) {
        if (!*bytes || (*bytes)->isEmpty())
            continue;
        const QString path = QDir(folder).filePath(delivered.base_name + extension);
        // A false result means the name is taken by something that is not a plain file, and the
        // message asks the user to clear it.
        if (!replace_file(path, **bytes))
            throw FileDeliveryError(QStringLiteral("„%1“ ist keine Datei und wird nicht ersetzt – bitte entfernen "
                                                   "oder umbenennen.")
                                        .arg(shown(path))
                                        .toStdString());
        qCInfo(lc_delivery).noquote() << QStringLiteral("Zur Prüfung gespeichert: %1").arg(path);
        delivered.paths << path;
    }
    return delivered;
}

QString FileDelivery::_archive(const QString& path, const QByteArray& bytes) const
{
    const QFileInfo written(path);
    // For "RE_1.pdf" this gives ".pdf" and completeBaseName gives "RE_1". A name without a dot
    // gets an empty extension.
    const QString extension = written.suffix().isEmpty() ? QString() : QLatin1Char('.') + written.suffix();
    // No value means keep_once found no usable name in the archive, which is a delivery error.
    const std::optional<KeptCopy> kept = keep_once(archive_dir_, written.completeBaseName(), extension, bytes, path);
    if (!kept) {
        throw FileDeliveryError(QStringLiteral("Kein freier Name im Archiv „%1“ für „%2“.")
                                    .arg(shown(archive_dir_), written.fileName())
                                    .toStdString());
    }
    const QString first = QDir(archive_dir_).filePath(written.fileName());
    // The warning is logged whenever the first name is taken, even when an identical copy was
    // already kept under a numbered name.
    if (kept->first_name_taken) {
        qCWarning(lc_delivery).noquote()
            << QStringLiteral("Archivdatei existiert bereits: %1 – nicht überschrieben.").arg(first);
    }
    // An earlier identical copy means nothing new was archived, so there is nothing to tell the
    // user.
    if (kept->already_kept) {
        return QString();
    }
    qCDebug(lc_delivery).noquote() << QStringLiteral("Archiviert: %1").arg(kept->path);
    // A copy under its own name needs no note; only a copy moved to another name gets one.
    if (!kept->first_name_taken) {
        return QString();
    }
    return QStringLiteral("Im Archiv gibt es schon eine andere Datei „%1“ – diese Rechnung wurde als "
                          "„%2“ archiviert.")
        .arg(written.fileName(), QFileInfo(kept->path).fileName());
}

}  // namespace tabulon
