/*
 * Turns a document type given as a code, a number or a German name into its code, and settles an
 * invoice's type from the workbook value or the mapping's fallback. document_type_code does the
 * lookup and returns empty text for anything it does not know. _apply_document_type relies on that
 * empty result to warn and fall back to 380.
 */
#include "excel_reader/document_type.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/decimal.h"

#include <QHash>

namespace tabulon {

QString document_type_code(const QString& text)
{
    // Keys are lower case, because the lookup lower-cases the trimmed text; no name leads to 389,
    // so that code is reached only as a number.
    static const QHash<QString, QString> names{
        {QStringLiteral("rechnung"), QStringLiteral("380")},
        {QStringLiteral("gutschrift"), QStringLiteral("381")},
        {QStringLiteral("rechnungskorrektur"), QStringLiteral("384")},
        {QStringLiteral("korrektur"), QStringLiteral("384")},
        {QStringLiteral("stornorechnung"), QStringLiteral("384")},
        {QStringLiteral("teilrechnung"), QStringLiteral("326")},
        {QStringLiteral("abschlagsrechnung"), QStringLiteral("875")},
        {QStringLiteral("teilschlussrechnung"), QStringLiteral("876")},
        {QStringLiteral("schlussrechnung"), QStringLiteral("877")},
    };
    static const QStringList codes{QStringLiteral("380"), QStringLiteral("381"), QStringLiteral("384"),
                                   QStringLiteral("389"), QStringLiteral("326"), QStringLiteral("875"),
                                   QStringLiteral("876"), QStringLiteral("877")};
    const QString trimmed = text.trimmed();
    // Any text that reads as a number takes this path and never reaches the names: "381.0"
    // normalizes to "381" and is accepted, while "999" gives empty text.
    if (const std::optional<Decimal> number = Decimal::parse(trimmed)) {
        const QString whole = number->normalized().to_string();
        return codes.contains(whole) ? whole : QString();
    }
    return names.value(trimmed.toLower());
}

void _apply_document_type(Invoice& invoice, const QString& mapping_document_type)
{
    // A blank workbook value counts as missing, so the mapping's text is used only then.
    const QString given = invoice.type_code.trimmed().isEmpty() ? mapping_document_type : invoice.type_code;
    // Set before any return, so an empty or unknown type still leaves 380 behind.
    invoice.type_code = QStringLiteral("380");
    if (given.trimmed().isEmpty()) {
        return;
    }
    const QString code = document_type_code(given);
    if (code.isEmpty()) {
        invoice.parse_warnings << QStringLiteral("Rechnungsart „%1“ ist unbekannt – die eRechnung wird als Rechnung "
                                                 "(380) geschrieben.")
                                      .arg(given.trimmed());
        return;
    }
    invoice.type_code = code;
    // Credit notes and corrections need the number of the invoice they refer to; the warning names
    // the field to map.
    if ((code == u"381" || code == u"384") && invoice.preceding_invoice_number.isEmpty()) {
        invoice.parse_warnings << QStringLiteral("Gutschrift oder Rechnungskorrektur ohne Nummer der ursprünglichen "
                                                 "Rechnung – %1 zuordnen (BR-DE-26).")
                                      .arg(mapping_field_name(u"preceding_invoice_number"));
    }
}

}  // namespace tabulon
