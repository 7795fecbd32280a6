#include "page_layout/german_format.h"

namespace tabulon {

namespace {

// The exact decimal in German notation, its places as they are.
QString german(const Decimal& value)
{
    const QString plain = value.to_string();
    const bool negative = plain.startsWith(u'-');
    const QString unsigned_text = negative ? plain.mid(1) : plain;
    const qsizetype dot = unsigned_text.indexOf(u'.');
    const QString whole = dot < 0 ? unsigned_text : unsigned_text.left(dot);
    const QString fraction = unsigned_text.mid(dot + 1);

    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += u'.';
        }
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + (dot < 0 ? QString() : u',' + fraction);
}

}  // namespace

QString _fmtn(const Decimal& value)
{
    return german(value.quantize(2, Rounding::HalfEven));
}

QString _fmtq(const Decimal& value)
{
    return german(value.with_places(2, 6));
}

QString _fmtd(const OptionalDate& date)
{
    if (!date || !date->isValid()) {
        return QStringLiteral("\u2014");
    }
    return date->toString(QStringLiteral("dd.MM.yyyy"));
}

QString _fmt_rate(const Decimal& rate)
{
    return german(rate.normalized());
}

}  // namespace tabulon
