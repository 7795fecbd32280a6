#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tabulon {

// A file or folder that could not be written; the text is German and names the path.
class FileDeliveryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// File-name variables in the caller's order: name -> value as text (amounts as their plain
// decimal text). A later entry with a name already present replaces that entry's value.
using FilenameVariables = std::vector<std::pair<QString, QString>>;

// Stores the finished files of an invoice in the output folder and puts a write-once copy of
// each into the archive folder. Holds no state beyond its three settings.
class FileDelivery
{
public:
    // Empty output folder: "eRechnungen" in the home folder; empty archive folder: its
    // sub-folder "Archiv". A leading "~" stands for the home folder. Both folders are created
    // here; throws FileDeliveryError when one cannot be created.
    FileDelivery(const QString& output_dir, const QString& archive_dir, const QString& pattern);

    // Writes the PDF, then the XML (each only when given and not empty), each whole, and
    // archives each. Returns the written paths, the PDF's first. Throws FileDeliveryError.
    QStringList deliver(const QString& invoice_number, const std::optional<QDate>& invoice_date,
                        const std::optional<QByteArray>& pdf_bytes,
                        const std::optional<QByteArray>& xml_bytes,
                        const FilenameVariables& filename_vars = {}) const;

    // The base name (without extension) that deliver uses for the same arguments.
    QString _make_filename(const FilenameVariables& filename_vars,
                           const QString& invoice_number = QString(),
                           const std::optional<QDate>& invoice_date = std::nullopt) const;

    // Copies a file just written into the archive folder unless a file of that name is there.
    void _archive(const QString& path) const;

    const QString& output_dir() const { return output_dir_; }
    const QString& archive_dir() const { return archive_dir_; }
    const QString& pattern() const { return pattern_; }

private:
    QString _write(const QString& base_name, const QString& extension, const QByteArray& bytes,
                   const char* log_text) const;

    QString output_dir_;
    QString archive_dir_;
    QString pattern_;
};

// Keeps Unicode letters and digits, "-" and "_"; every other character becomes "_"; leading
// and trailing "_" are removed. Values cleaned so cannot name another folder.
QString clean_filename_part(const QString& text);

}  // namespace tabulon
