/*
 * Turns a mapping's attachment entry into a SupportingDocument. A reference or a web address
 * passes through without content. A named file is checked for an allowed ending and for size, then
 * read whole from disk. The MIME type comes from the file name's ending alone.
 */
#include "excel_reader/attachments.h"

#include "excel_reader/excel_read_error.h"

#include <QFile>
#include <QFileInfo>

namespace tabulon {

QString attachment_mime_type(const QString& file_name)
{
    static const std::pair<const char*, const char*> types[] = {
        {"pdf", "application/pdf"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"csv", "text/csv"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    };
    // The suffix after the last dot, lower-cased, so "Scan.PDF" counts as a PDF and a name without
    // a dot gets no type.
    const QString suffix = QFileInfo(file_name).suffix().toLower();
    for (const auto& [ending, mime] : types) {
        if (suffix == QLatin1String(ending)) {
            return QString::fromLatin1(mime);
        }
    }
    return {};
}

SupportingDocument load_attachment(const AttachmentEntry& entry)
{
    SupportingDocument document{entry.id, entry.description, entry.uri, {}, {}, {}};
    // Without an id, the file's name without its folder is used, or the uri when no file is named.
    if (document.id.isEmpty()) {
        document.id = entry.file.isEmpty() ? entry.uri : QFileInfo(entry.file).fileName();
    }
    if (entry.file.isEmpty()) {
        return document;
    }
    const QFileInfo info(entry.file);
    document.filename = info.fileName();
    document.mime_code = attachment_mime_type(entry.file);
    // The type is checked before the disk is touched, so a wrong ending fails even for a file that
    // does not exist.
    if (document.mime_code.isEmpty()) {
        throw ExcelReadError(QStringLiteral("Der Anhang „%1“ (Mapping › attachments) ist kein erlaubter Dateityp – eine "
                                            "eRechnung darf PDF, PNG, JPEG, CSV, XLSX und ODS tragen.")
                                 .arg(entry.file));
    }
    // The size is checked only for an existing file; a missing file fails at open below.
    if (info.exists() && info.size() > MOST_ATTACHMENT_BYTES) {
        throw ExcelReadError(QStringLiteral("Der Anhang „%1“ ist %2 MB groß – erlaubt sind höchstens %3 MB je Datei.")
                                 .arg(entry.file)
                                 .arg(static_cast<double>(info.size()) / (1024.0 * 1024.0), 0, 'f', 1)
                                 .arg(MOST_ATTACHMENT_BYTES / (1024 * 1024)));
    }
    QFile file(entry.file);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ExcelReadError(QStringLiteral("Der Anhang „%1“ (Mapping › attachments) lässt sich nicht lesen: %2.")
                                 .arg(entry.file, file.errorString()));
    }
    // The whole file is read at once; the size cap above bounds it.
    document.content = file.readAll();
    return document;
}

}  // namespace tabulon
