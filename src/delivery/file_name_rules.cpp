/*
 * Makes file names from invoice data. clean_filename_part reduces one variable value to letters,
 * digits, "-" and "_". safe_base_name takes the whole filled pattern through character
 * replacement, trimming of dots and blanks, a fallback for an empty result, shortening to
 * MAX_BASE_NAME_BYTES and a device-name guard, in that order. The helpers iterate over code points
 * from toUcs4, so a surrogate pair is never split.
 */
#include "delivery/file_name_rules.h"

#include <QRegularExpression>

namespace tabulon {

namespace {

bool unusable_in_name(char32_t c)
{
    // Control characters below 0x20, DEL and the nine separator or wildcard characters.
    return c < 0x20 || c == 0x7F || c == U'/' || c == U'\\' || c == U':' || c == U'*' || c == U'?'
           || c == U'"' || c == U'<' || c == U'>' || c == U'|';
}

bool trimmed_at_ends(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

QString trim_ends(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && trimmed_at_ends(name.at(begin)))
        ++begin;
    while (end > begin && trimmed_at_ends(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

// Windows opens the device instead of a file for these names, whatever the extension.
bool is_device_name(const QString& name)
{
    // Compiled once. It matches "nul" and "nul.pdf" but not "CONSOLE", because the name must end
    // or reach a dot right after the device part.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

// The longest start of `text` whose UTF-8 form fits into `bytes`, never splitting a character.
QString utf8_prefix(const QString& text, qsizetype bytes)
{
    QString result;
    qsizetype used = 0;
    // Stops at the first character that no longer fits and never skips ahead: utf8_prefix("aäb",
    // 2) gives "a", because "ä" needs two bytes.
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        const qsizetype size = character.toUtf8().size();
        if (used + size > bytes)
            break;
        result += character;
        used += size;
    }
    return result;
}

QString shorten(const QString& name, const QString& number)
{
    const QString head = utf8_prefix(name, MAX_BASE_NAME_BYTES);
    // If the number survived the cut, or there is none, the plain cut is the result.
    if (number.isEmpty() || head.contains(number))
        return head;
    // The tail holds at most half the limit, so the head keeps room. The head is cut to what the
    // tail leaves, keeping the whole result within MAX_BASE_NAME_BYTES.
    const QString tail = QLatin1Char('_') + utf8_prefix(number, MAX_BASE_NAME_BYTES / 2);
    return utf8_prefix(name, MAX_BASE_NAME_BYTES - tail.toUtf8().size()) + tail;
}

}  // namespace

QString clean_filename_part(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // Decided per code point, so letters and digits of any script are kept.
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_') {
            cleaned.append(QString::fromUcs4(&c, 1));
        } else {
            cleaned.append(QLatin1Char('_'));
        }
    }
    qsizetype begin = 0;
    qsizetype end = cleaned.size();
    // Only underscores at the ends go, so " 17/" gives "17" while "a  b" keeps "a__b".
    while (begin < end && cleaned.at(begin) == QLatin1Char('_'))
        ++begin;
    while (end > begin && cleaned.at(end - 1) == QLatin1Char('_'))
        --end;
    return cleaned.mid(begin, end - begin);
}

QString safe_base_name(const QString& filled_pattern, const QString& number, const QString& date)
{
    QString name;
    name.reserve(filled_pattern.size());
    for (const char32_t c : filled_pattern.toUcs4()) {
        if (unusable_in_name(c))
            name.append(QLatin1Char('_'));
        else
            name.append(QString::fromUcs4(&c, 1));
    }
    name = trim_ends(name);
    // Runs after trimming, so a pattern of only dots and blanks also gets the fallback.
    if (name.isEmpty())
        name = number.isEmpty() ? QStringLiteral("RE_") + date : QStringLiteral("RE_%1_%2").arg(number, date);
    if (name.toUtf8().size() > MAX_BASE_NAME_BYTES)
        name = trim_ends(shorten(name, number));
    // Checked last so fallback and shortened names are covered too. The "_" goes before the first
    // dot: "NUL.x" gives "NUL_.x", "con" gives "con_".
    if (is_device_name(name)) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        name.insert(dot < 0 ? name.size() : dot, QLatin1Char('_'));
    }
    return name;
}

}  // namespace tabulon
