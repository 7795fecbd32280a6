/*
 * Derives a folder name from a company name. Umlauts and ß are spelt out, and the rest is
 * decomposed and cut down to ASCII letters and digits joined by single hyphens. Reserved device
 * names get a suffix, and an empty result is replaced.
 */
#include "tabulon_gui/profiles/company_slug.h"

namespace tabulon {

const QStringList WINDOWS_RESERVED = [] {
    QStringList names = {QStringLiteral("aux"), QStringLiteral("con"), QStringLiteral("nul"),
                         QStringLiteral("prn")};
    for (int digit = 1; digit <= 9; ++digit) {
        names << QStringLiteral("com%1").arg(digit) << QStringLiteral("lpt%1").arg(digit);
    }
    return names;
}();

namespace {

bool is_ascii_alnum(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

QString _slugify(const QString& name)
{
    QString spelt = name;
    spelt.replace(QChar(0x00E4), QStringLiteral("ae"))
        .replace(QChar(0x00F6), QStringLiteral("oe"))
        .replace(QChar(0x00FC), QStringLiteral("ue"))
        .replace(QChar(0x00C4), QStringLiteral("Ae"))
        .replace(QChar(0x00D6), QStringLiteral("Oe"))
        .replace(QChar(0x00DC), QStringLiteral("Ue"))
        .replace(QChar(0x00DF), QStringLiteral("ss"));

    // Decomposition splits accented letters into the letter and its accent; everything that is
    // not ASCII afterwards is dropped before the runs of other characters become hyphens.
    QString slug;
    // A hyphen is owed after a skipped run but only written before the next kept letter, and never
    // at the start, so leading and trailing runs leave none. "  Müller & Söhne! " gives
    // "mueller-soehne".
    bool pending_hyphen = false;
    for (const char32_t c : spelt.normalized(QString::NormalizationForm_KD).toUcs4()) {
        // Non-ASCII code points left after decomposition, such as combining accents, are dropped
        // without owing a hyphen, so "Café" becomes "cafe".
        if (c > 0x7F)
            continue;
        if (is_ascii_alnum(c)) {
            if (pending_hyphen && !slug.isEmpty())
                slug += QLatin1Char('-');
            pending_hyphen = false;
            slug += QChar(static_cast<char16_t>(c)).toLower();
        } else {
            pending_hyphen = true;
        }
    }
    // The check runs on the finished slug, so "Con" becomes "con-firma".
    if (WINDOWS_RESERVED.contains(slug))
        slug += QStringLiteral("-firma");
    return slug.isEmpty() ? QStringLiteral("firma") : slug;
}

}  // namespace tabulon
