/*
 * Formats decimals and dates as the German text printed on the invoice. Each function is stateless
 * and depends only on its argument.
 */
#include "zugferd/german_format.h"

namespace tabulon {

QString _fmtn(const Decimal& value)
{
    const QString plain = value.quantize(2, Rounding::HalfEven).to_string();
    const bool negative = plain.startsWith(u'-');
    const QString unsigned_text = negative ? plain.mid(1) : plain;
    const qsizetype dot = unsigned_text.indexOf(u'.');
    const QString whole = unsigned_text.left(dot);
    // Quantizing leaves two places, so the text splits at the point. The sign was taken off first,
    // so the grouping below counts digits only.
    const QString fraction = unsigned_text.mid(dot + 1);

    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits after it, but never
        // before the first digit: "1234567" becomes "1.234.567" and "123456" becomes "123.456".
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += u'.';
        }
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' + fraction;
}

QString _fmtd(const OptionalDate& date)
{
    if (!date || !date->isValid()) {
        return QStringLiteral("\u2014");
    }
    return date->toString(QStringLiteral("dd.MM.yyyy"));
}

QString _fmt_percent(const Decimal& percentage)
{
    return percentage.normalized().to_string().replace(u'.', u',');
}

QString _fmt_rate(const Decimal& rate)
{
    return rate.quantize(0, Rounding::HalfEven).to_string();
}

}  // namespace tabulon
