#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// The words invoice workbooks put beside their values, German and English, as the mapping
// proposer reads them. Every lookup takes a label already passed through normalized_label.

// Lower case, points dropped, blanks squeezed, a trailing colon removed: "Rechnungs-Nr.:" and
// "rechnungs-nr" read alike, as do "MwSt. 19 %" and "mwst 19 %".
QString normalized_label(const QString& text);

// What kind of cell a header field wants beside its label.
enum class ValueKind {
    Text,    // a text or a whole number (invoice numbers are often typed as numbers)
    Date,    // a date cell, or a text that reads as one
    Amount,  // a number, or a text that reads as one
    Period,  // a text ("November 2025") or the first of two dates
};

struct LabelMeaning {
    QString key;  // the mapping's field key
    ValueKind kind;
    // True when the label is one of the field's own words; false when it only starts with one
    // ("Rechnungsdatum (Leistungsdatum)"), which lowers the proposal's confidence.
    bool exact;
};

// The header fields a label may name, most likely first; a label such as "Zahlungsziel" names the
// due date beside a date and the payment terms beside a text. Totals are among them; line
// headings are not.
QList<LabelMeaning> header_meanings(const QString& label);

// The header field a workbook name stands for ("RechnungsNr", "KundePLZOrt", "Faelligkeit"):
// names have no blanks and often no umlauts, so they are compared letters and digits only.
std::optional<QString> name_meaning(const QString& name);

// The line column key a heading of the line table names ("Menge" is quantity), if any.
std::optional<QString> line_column_key(const QString& heading);

// A VAT label: "MwSt.", "zzgl. 19 % USt", "VAT 20%"; with the rate it states, when it states one.
struct VatLabel {
    std::optional<QString> rate;  // "19", "7", "5,5"
};
std::optional<VatLabel> vat_label(const QString& label);

// A label that introduces the buyer's address ("Rechnungsempfänger", "Kunde", "Bill to").
bool is_buyer_label(const QString& label);

// Text that reads as a label rather than a value: it ends with a colon or names a field.
bool looks_like_label(const QString& text);

// A label that ends the line table when it stands in a line's place ("Summe", "Übertrag").
bool ends_line_table(const QString& label);

// A sentence about paying that stands without a label ("Zahlbar innerhalb von 14 Tagen ohne
// Abzug."): the payment terms themselves.
bool is_payment_sentence(const QString& label);

}  // namespace tabulon
