#include "delivery/file_delivery.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tabulon {

namespace {

QString expand_home(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Absolute, so that the logged and returned paths stay right whatever the working folder.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void make_folder(const QString& path)
{
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw FileDeliveryError(
            QStringLiteral("Ordner konnte nicht angelegt werden: %1").arg(path).toStdString());
}

// An existing name counts as taken even when it is a dangling link.
bool name_taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void warn_archive_exists(const QString& target)
{
    qCWarning(lc_delivery).noquote()
        << QStringLiteral("Archivdatei existiert bereits: %1 – nicht überschrieben.").arg(target);
}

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

}  // namespace

QString clean_filename_part(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_') {
            cleaned.append(QString::fromUcs4(&c, 1));
        } else {
            cleaned.append(QLatin1Char('_'));
        }
    }
    qsizetype begin = 0;
    qsizetype end = cleaned.size();
    while (begin < end && cleaned.at(begin) == QLatin1Char('_'))
        ++begin;
    while (end > begin && cleaned.at(end - 1) == QLatin1Char('_'))
        --end;
    return cleaned.mid(begin, end - begin);
}

FileDelivery::FileDelivery(const QString& output_dir, const QString& archive_dir,
                           const QString& pattern)
    : output_dir_(absolute(output_dir.isEmpty()
                               ? QDir::homePath() + QStringLiteral("/eRechnungen")
                               : expand_home(output_dir))),
      archive_dir_(archive_dir.isEmpty() ? output_dir_ + QStringLiteral("/Archiv")
                                         : absolute(expand_home(archive_dir))),
      pattern_(pattern)
{
    make_folder(output_dir_);
    make_folder(archive_dir_);
}

QString FileDelivery::_make_filename(const FilenameVariables& filename_vars,
                                     const QString& invoice_number,
                                     const std::optional<QDate>& invoice_date) const
{
    const QDate date = invoice_date.value_or(QDate::currentDate());
    QString number = invoice_number;
    number.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));

    FilenameVariables table{{QStringLiteral("invoice_number"), clean_filename_part(number)},
                            {QStringLiteral("date"), date.toString(QStringLiteral("yyyyMMdd"))}};
    for (const auto& [name, value] : filename_vars)
        set_value(table, name, clean_filename_part(value));

    QString name = pattern_;
    for (const auto& [key, value] : table)
        name.replace(QLatin1Char('{') + key + QLatin1Char('}'), value);
    return name;
}

QStringList FileDelivery::deliver(const QString& invoice_number,
                                  const std::optional<QDate>& invoice_date,
                                  const std::optional<QByteArray>& pdf_bytes,
                                  const std::optional<QByteArray>& xml_bytes,
                                  const FilenameVariables& filename_vars) const
{
    const QString base_name = _make_filename(filename_vars, invoice_number, invoice_date);
    QStringList written;
    if (pdf_bytes && !pdf_bytes->isEmpty())
        written << _write(base_name, QStringLiteral(".pdf"), *pdf_bytes, "PDF gespeichert: %1");
    if (xml_bytes && !xml_bytes->isEmpty())
        written << _write(base_name, QStringLiteral(".xml"), *xml_bytes, "XML gespeichert: %1");
    return written;
}

QString FileDelivery::_write(const QString& base_name, const QString& extension,
                             const QByteArray& bytes, const char* log_text) const
{
    const QString path = QDir(output_dir_).filePath(base_name + extension);
    // QSaveFile writes beside the target and renames at the end, so a full disk or a
    // failed write never leaves half a file under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileDeliveryError(QStringLiteral("Datei konnte nicht geschrieben werden: %1 (%2)")
                                    .arg(path, reason)
                                    .toStdString());
    }
    qCInfo(lc_delivery).noquote() << QString::fromUtf8(log_text).arg(path);
    _archive(path);
    return path;
}

void FileDelivery::_archive(const QString& path) const
{
    const QString target = QDir(archive_dir_).filePath(QFileInfo(path).fileName());
    if (name_taken(target)) {
        warn_archive_exists(target);
        return;
    }
    // QFile::copy copies into a temporary file and renames it without replacing, so the
    // archive never holds a partial copy and never loses the file stored first.
    QFile source(path);
    if (!source.copy(target)) {
        if (name_taken(target)) {
            warn_archive_exists(target);
            return;
        }
        throw FileDeliveryError(QStringLiteral("Archivkopie fehlgeschlagen: %1 (%2)")
                                    .arg(target, source.errorString())
                                    .toStdString());
    }
    QFile copy(target);
    if (!copy.open(QIODevice::ReadOnly)
        || !copy.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime)) {
        throw FileDeliveryError(
            QStringLiteral("Änderungszeit der Archivkopie nicht übernommen: %1 (%2)")
                .arg(target, copy.errorString())
                .toStdString());
    }
    qCDebug(lc_delivery).noquote() << QStringLiteral("Archiviert: %1").arg(target);
}

}  // namespace tabulon
