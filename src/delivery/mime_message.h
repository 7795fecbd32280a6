#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace tabulon {

// One e-mail as it goes over the wire: multipart/mixed with a UTF-8 text part and base64
// attachments, CRLF line ends. Header values are written unchanged when they are printable
// ASCII; others become RFC 2047 encoded words (only the display names in "From" and "To").
// Control characters in header values become blanks, so no value can start a header of its own.
class MimeMessage
{
public:
    struct Attachment {
        QString filename;          // non-ASCII names are sent as an RFC 2231 parameter
        QByteArray content_type;   // "application/pdf", ...
        QByteArray data;
    };

    QString from;
    QString to;                    // one or more addresses, separated by commas
    QString subject;
    QDateTime date;                // "Date" header, with the offset it carries; none when invalid
    QByteArray message_id;         // "Message-ID" header with its angle brackets; none when empty
    QString body;                  // plain text
    std::vector<Attachment> attachments;

    // With an empty boundary a random one is chosen.
    QByteArray to_bytes(const QByteArray& boundary = QByteArray()) const;
};

// The bare addresses of an address header ("Name <a@b.de>, c@d.de" -> a@b.de, c@d.de), in order;
// empty entries are dropped.
QStringList mailbox_addresses(const QString& header_value);

// A header value as it is written: unchanged when printable ASCII, else RFC 2047 encoded words.
QByteArray encode_header_text(const QString& value);

}  // namespace tabulon
