/*
 * Serializes a MimeMessage to the bytes sent over SMTP: headers, then a multipart/mixed body of
 * the text part and each attachment, all base64 in 76-character lines with CRLF. Header values
 * first lose control characters, then stay as they are or become RFC 2047 encoded words. Address
 * headers encode only each mailbox's display name, so the addresses remain readable.
 * mailbox_addresses shares split_mailboxes with the header encoder to pull the bare addresses from
 * the same text.
 */
#include "delivery/mime_message.h"

#include <QUuid>

namespace tabulon {

namespace {

// The longest line MIME allows for base64 content.
constexpr qsizetype BASE64_LINE = 76;
// An encoded word may be 75 characters long; "=?utf-8?B?" and "?=" take 12 of them, which
// leaves 63 characters of base64, that is 45 bytes of text (whole UTF-8 sequences only).
constexpr qsizetype ENCODED_WORD_BYTES = 45;

QString without_controls(const QString& value)
{
    // Replaced one for one, so CR and LF cannot end the header line early.
    QString result = value;
    for (QChar& c : result) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return result;
}

// The empty string counts as plain. After without_controls only a character above 0x7E makes this
// false.
bool is_plain_ascii(const QString& value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Empty input gives an empty result. Each word holds whole UTF-8 sequences: thirty "ä" (60 bytes)
// become a word of 22 (44 bytes) and one of 8.
QByteArray encoded_words(const QString& value)
{
    QByteArray result;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Later words go on folded continuation lines; decoders drop the whitespace between
        // adjacent encoded words.
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?utf-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (const char32_t c : value.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (chunk.size() + bytes.size() > ENCODED_WORD_BYTES)
            flush();
        chunk += bytes;
    }
    flush();
    return result;
}

// Splits at commas that stand outside quotes and angle brackets.
QStringList split_mailboxes(const QString& value)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    int angle = 0;
    for (const QChar c : value) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        if (c == QLatin1Char(',') && !quoted && angle == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

QByteArray encode_address_header(const QString& value)
{
    const QString clean = without_controls(value);
    // A header that is printable ASCII throughout is sent exactly as given, commas and quotes
    // included.
    if (is_plain_ascii(clean))
        return clean.toUtf8();
    QList<QByteArray> mailboxes;
    for (const QString& mailbox : split_mailboxes(clean)) {
        // The display name is what stands before the last "<". Its surrounding quotes are removed
        // because an encoded word must not sit inside quotes.
        const qsizetype open = mailbox.lastIndexOf(QLatin1Char('<'));
        QString phrase = open < 0 ? QString() : mailbox.left(open).trimmed();
        if (phrase.size() >= 2 && phrase.startsWith(QLatin1Char('"')) && phrase.endsWith(QLatin1Char('"')))
            phrase = phrase.mid(1, phrase.size() - 2);
        if (open < 0 || is_plain_ascii(phrase))
            mailboxes << mailbox.trimmed().toUtf8();
        else
            mailboxes << encoded_words(phrase) + ' ' + mailbox.mid(open).trimmed().toUtf8();
    }
    return mailboxes.join(", ");
}

QByteArray content_disposition(const QString& filename)
{
    // An ASCII name without a quote or backslash goes in quotes. Anything else uses the RFC 2231
    // form, percent-encoding all but alphanumerics and the listed characters, so "Prüfung.pdf"
    // becomes "Pr%C3%BCfung.pdf".
    const bool quotable = is_plain_ascii(filename) && !filename.contains(QLatin1Char('"'))
                          && !filename.contains(QLatin1Char('\\'));
    if (quotable)
        return "attachment; filename=\"" + filename.toUtf8() + '"';
    return "attachment; filename*=utf-8''"
           + filename.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QByteArray base64_lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray result;
    // Room for the encoded text plus two bytes per full line and two more for the last.
    result.reserve(encoded.size() + encoded.size() / BASE64_LINE * 2 + 2);
    for (qsizetype pos = 0; pos < encoded.size(); pos += BASE64_LINE)
        result += encoded.mid(pos, BASE64_LINE) + "\r\n";
    return result;
}

QByteArray crlf_text(const QString& text)
{
    QString normalized = text;
    // CRLF is reduced first so it is not doubled, then lone CR, then every LF becomes CRLF:
    // "a\rb\r\nc" gives "a\r\nb\r\nc".
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalized.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return normalized.toUtf8();
}

}  // namespace

QByteArray encode_header_text(const QString& value)
{
    const QString clean = without_controls(value);
    return is_plain_ascii(clean) ? clean.toUtf8() : encoded_words(clean);
}

QStringList mailbox_addresses(const QString& header_value)
{
    QStringList addresses;
    for (const QString& mailbox : split_mailboxes(header_value)) {
        QString address = mailbox.trimmed();
        // The address lies between the last "<" and the next ">"; without ">" the rest of the
        // entry is taken. Entries without "<" count whole, and empty ones, as from a trailing
        // comma, are dropped.
        const qsizetype open = address.lastIndexOf(QLatin1Char('<'));
        if (open >= 0) {
            const qsizetype close = address.indexOf(QLatin1Char('>'), open);
            address = address.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        }
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

QByteArray MimeMessage::to_bytes(const QByteArray& boundary) const
{
    // Base64 has no "_", so no line of an encoded part can look like this boundary.
    const QByteArray mark = boundary.isEmpty()
                                ? "=_Tabulon_" + QUuid::createUuid().toByteArray(QUuid::Id128)
                                : boundary;
    QByteArray out;
    out += "From: " + encode_address_header(from) + "\r\n";
    out += "To: " + encode_address_header(to) + "\r\n";
    out += "Subject: " + encode_header_text(subject) + "\r\n";
    // Omitted when invalid; RFC2822Date text is ASCII, so toLatin1 loses nothing.
    if (date.isValid())
        out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    // Written as given, so the caller supplies the angle brackets.
    if (!message_id.isEmpty())
        out += "Message-ID: " + message_id + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    // The blank line ends the headers; each part's own headers also end with one.
    out += "Content-Type: multipart/mixed; boundary=\"" + mark + "\"\r\n\r\n";

    out += "--" + mark + "\r\n";
    out += "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64_lines(crlf_text(body));

    for (const Attachment& attachment : attachments) {
        out += "--" + mark + "\r\n";
        out += "Content-Type: " + attachment.content_type + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: " + content_disposition(attachment.filename) + "\r\n\r\n";
        out += base64_lines(attachment.data);
    }
    // The closing delimiter with its trailing "--" ends the multipart body.
    out += "--" + mark + "--\r\n";
    return out;
}

}  // namespace tabulon
