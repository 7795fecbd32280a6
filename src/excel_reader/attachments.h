#pragma once

#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// One entry of the mapping's `attachments`: a supporting document by reference (`id` with
// `description`), at a web address (`uri`) or as a file (`file`, relative to the folder of
// excel_mapping.yaml).
struct AttachmentEntry {
    QString id;
    QString description;
    QString uri;
    QString file;
};

// The file types an invoice may carry as attachments, by their name's ending, and the largest
// file the recipients' platforms take.
inline constexpr qint64 MOST_ATTACHMENT_BYTES = 10 * 1024 * 1024;

// The MIME type of a file an invoice may carry (PDF, PNG, JPEG, CSV, XLSX, ODS); empty for any
// other.
QString attachment_mime_type(const QString& file_name);

// The supporting document of `entry`, its file read. Raises ExcelReadError when the file is
// missing, unreadable, of a type an invoice may not carry or larger than MOST_ATTACHMENT_BYTES.
SupportingDocument load_attachment(const AttachmentEntry& entry);

}  // namespace tabulon
