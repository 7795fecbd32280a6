#include "page_layout/german_format.h"

namespace tabulon {

namespace {

// The exact decimal in German notation, its places as they are. Built in one pass: a long
// invoice formats tens of thousands of amounts.
QString german(const Decimal& value)
{
    const QString plain = value.to_string();
    const qsizetype sign = plain.startsWith(u'-') ? 1 : 0;
    qsizetype dot = plain.indexOf(u'.');
    if (dot < 0) {
        dot = plain.size();
    }
    const qsizetype whole = dot - sign;
    QString out;
    out.reserve(plain.size() + whole / 3);
    if (sign != 0) {
        out += u'-';
    }
    for (qsizetype i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) {
            out += u'.';
        }
        out += plain[sign + i];
    }
    if (dot < plain.size()) {
        out += u',';
        out += QStringView(plain).mid(dot + 1);
    }
    return out;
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
