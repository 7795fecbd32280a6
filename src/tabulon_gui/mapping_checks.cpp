/*
 * Checks typed mapping entries and phrases a German message for the first problem found.
 * rows_problem checks a first and last row, cell_problem one cell address, and column_problem one
 * set of column letters. Each returns empty text when the entry is fine, empty entries included,
 * so callers stop at the first non-empty result.
 */
#include "tabulon_gui/mapping_checks.h"

#include "platform/yaml_values.h"
#include "workbook/cell_address.h"

#include <algorithm>
#include <optional>

namespace tabulon {

namespace {

// A label without its colon, to name the field in a message.
QString field_name(const FormField& field)
{
    // A label such as "Datum:" names the field as "Datum".
    QString name = QString::fromUtf8(field.label);
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    return name;
}

bool is_row_number(const QString& text)
{
    const std::optional<qint64> number = parse_whole_number(text);
    // Rows run from 1 to CellAddress::MAX_ROW; text that does not parse as a whole number fails
    // too.
    return number && *number >= 1 && *number <= CellAddress::MAX_ROW;
}

}  // namespace

QString rows_problem(const QString& first, const QString& last, const QString& first_name, const QString& last_name)
{
    // Blank means unset, so an entry of spaces only passes.
    if (!first.trimmed().isEmpty() && !is_row_number(first)) {
        return QStringLiteral("„%1“: „%2“ ist keine Zeilennummer.\n"
                              "Bitte eine ganze Zahl ab 1 eintragen (z. B. 12).")
            .arg(first_name, first);
    }
    if (!last.trimmed().isEmpty() && !is_row_number(last)) {
        return QStringLiteral("„%1“: „%2“ ist keine Zeilennummer.\n"
                              "Bitte eine ganze Zahl ab 1 eintragen oder das Feld leer lassen (= automatisch).")
            .arg(last_name, last);
    }
    // Both numbers are known to parse here, because the two checks above return for any non-blank
    // text that does not. For example, first "12" and last "5" give the message that 5 lies before
    // 12.
    if (!first.trimmed().isEmpty() && !last.trimmed().isEmpty()
        && *parse_whole_number(last) < *parse_whole_number(first)) {
        return QStringLiteral("„%1“ (%2) liegt vor „%3“ (%4).").arg(last_name, last.trimmed(), first_name, first.trimmed());
    }
    return {};
}

QString cell_problem(const FormField& field, const QString& address)
{
    // Only a truly empty address passes unchecked; anything else, a lone space included, must
    // parse as a cell address.
    if (address.isEmpty() || CellAddress::parse(QStringView(address))) {
        return {};
    }
    return QStringLiteral("„%1“: „%2“ ist keine Zelladresse.\n"
                          "Bitte Spalte und Zeile ohne Leerzeichen angeben (z. B. B5).")
        .arg(field_name(field), address);
}

QString column_problem(const FormField& field, const QString& letters, const QString& prefix)
{
    // Letters only: "$C" would pass as part of an address, but the mapping file refuses it.
    const bool only_letters = std::all_of(letters.begin(), letters.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
    // Appending a row lets the address parser check the letters: "C" becomes "C1" and passes,
    // while letters the parser refuses as a column fail.
    if (letters.isEmpty() || (only_letters && CellAddress::parse(QString(letters + QLatin1Char('1'))))) {
        return {};
    }
    return QStringLiteral("Spalte „%1%2“: „%3“ ist kein Spaltenbuchstabe.\n"
                          "Bitte nur die Buchstaben der Spalte angeben (z. B. C).")
        .arg(prefix, field_name(field), letters);
}

}  // namespace tabulon
