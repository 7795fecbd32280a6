/*
 * Turns a mapping key into German text that names where a value was read, so that a rule finding
 * can tell the bookkeeper which cell, column, workbook name, setting or row of the mapping form to
 * fix. A FieldSources keeps its own ExcelMapping. Its header-field and column methods answer
 * according to that mapping's mode and its optional line and allowance rows. setting and
 * mapping_key are static and need no mapping. Two small key–text tables back the keyword-scan
 * labels and the named rows of the mapping form; a key missing from them gives empty text, which
 * callers read as "no entry".
 */
#include "rule_check/field_sources.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/settings_form.h"

#include <array>
#include <utility>

namespace tabulon {

namespace {

// A fixed-size list of key–text pairs that is searched in order. N must equal the number of pairs
// in the initializer, as in TextTable<7> and TextTable<5> below.
template <std::size_t N>
using TextTable = std::array<std::pair<QStringView, QStringView>, N>;

// The text a table gives `key`; empty when it has none.
template <std::size_t N>
QString text_for(const TextTable<N>& table, QStringView key)
{
    // A linear scan in which the first matching key wins. With a handful of entries this needs no
    // hash map.
    for (const auto& [entry, text] : table) {
        if (entry == key) {
            return text.toString();
        }
    }
    // The empty string is the "not found" signal that every caller tests with isEmpty.
    return {};
}

// The label the keyword scan looks for, for the fields it reads at all.
QString keyword_label(QStringView key)
{
    // The keyword scan can find only these seven header fields. For any other key the empty label
    // makes is_mapped return false and makes field say the value cannot be read in this mode.
    static const TextTable<7> labels{{
        {u"invoice_number", u"Rechnungsnummer"},
        {u"invoice_date", u"Rechnungsdatum"},
        {u"buyer_name", u"Kunde:"},
        {u"net_total", u"Nettobetrag"},
        {u"vat_amount", u"MwSt."},
        {u"vat_rate", u"MwSt. 19 %"},
        {u"gross_total", u"Gesamtbetrag"},
    }};
    return text_for(labels, key);
}

QString quoted(QStringView text)
{
    // Wraps the text in German quotation marks, so Faellig becomes „Faellig“.
    return QStringLiteral("„%1“").arg(text);
}

}  // namespace

FieldSources::FieldSources(ExcelMapping mapping) : mapping_(std::move(mapping)) {}

// Each mode adds its own suffix to the dialog's name of the field. A fixed cell B7 gives "<name>
// (Zelle B7)", a named range Faellig gives "<name> (Name „Faellig“)", and an empty value says
// nothing is assigned. The keyword scan instead names the cell beside the label and leaves out the
// field's name.
QString FieldSources::field(QStringView key) const
{
    const QString name = mapping_field_name(key);
    switch (mapping_.mode) {
    case MappingMode::FixedCells: {
        const QString cell = mapping_value(mapping_.fields, key);
        return cell.isEmpty() ? name + QStringLiteral(" (keiner Zelle zugeordnet)")
                              : name + QStringLiteral(" (Zelle %1)").arg(cell);
    }
    case MappingMode::NamedRanges: {
        const QString defined = mapping_value(mapping_.named_ranges, key);
        return defined.isEmpty() ? name + QStringLiteral(" (keinem Namen zugeordnet)")
                                 : name + QStringLiteral(" (Name %1)").arg(quoted(defined));
    }
    case MappingMode::KeywordScan: {
        const QString label = keyword_label(key);
        return label.isEmpty() ? name + QStringLiteral(" (bei „Schlüsselwort-Erkennung“ nicht lesbar – Modus "
                                                       "„Feste Zelladressen“ wählen)")
                               : QStringLiteral("die Zelle rechts neben der Beschriftung %1").arg(quoted(label));
    }
    }
    // Reached only when mode holds a value outside the three handled cases.
    return name;
}

bool FieldSources::is_mapped(QStringView key) const
{
    switch (mapping_.mode) {
    // An empty cell address or name counts as unmapped. This matches the "keiner Zelle/keinem
    // Namen zugeordnet" text that field gives for the same key.
    case MappingMode::FixedCells: return !mapping_value(mapping_.fields, key).isEmpty();
    case MappingMode::NamedRanges: return !mapping_value(mapping_.named_ranges, key).isEmpty();
    case MappingMode::KeywordScan: return !keyword_label(key).isEmpty();
    }
    return false;
}

QString FieldSources::column(QStringView key) const
{
    // A mapping without line rows has no columns at all, so every key then reports as unassigned.
    const QString letters = mapping_.line_items ? mapping_value(mapping_.line_items->columns, key) : QString();
    if (letters.isEmpty()) {
        // For example, letters C give "Spalte C (<column name>)"; without letters the text is the
        // column's name followed by "(keiner Spalte zugeordnet)".
        return QStringLiteral("%1 (keiner Spalte zugeordnet)").arg(mapping_column_name(key));
    }
    return QStringLiteral("Spalte %1 (%2)").arg(letters, mapping_column_name(key));
}

bool FieldSources::has_column(QStringView key) const
{
    // Uses the same test as column: true only when line rows exist and they give letters for the
    // key.
    return mapping_.line_items && !mapping_value(mapping_.line_items->columns, key).isEmpty();
}

QString FieldSources::allowance_charge(QStringView column_key, QStringView field_key) const
{
    // Without allowance rows, document discounts and surcharges are read from a header field, so
    // the note points to that field instead of a column.
    if (!mapping_.allowances_charges) {
        return field(field_key);
    }
    const QString letters = mapping_value(mapping_.allowances_charges->rows.columns, column_key);
    if (letters.isEmpty()) {
        return QStringLiteral("%1 (keiner Spalte zugeordnet)").arg(mapping_allowance_column_name(column_key));
    }
    return QStringLiteral("Spalte %1 (%2)").arg(letters, mapping_allowance_column_name(column_key));
}

QString FieldSources::setting(QStringView key)
{
    // Forwards to the settings dialog's naming; no mapping is involved.
    return settings_field(key);
}

QString FieldSources::mapping_key(QStringView key)
{
    static const TextTable<5> form_rows{{
        {u"tax.category", u"Mapping › Umsatzsteuer › Steuerkategorie"},
        {u"tax.exemption_reason", u"Mapping › Weitere Angaben › Befreiungsgrund"},
        {u"tax.exemption_code", u"Mapping › Weitere Angaben › Befreiungscode"},
        {u"document_type", u"Mapping › Weitere Angaben › Rechnungsart (fest)"},
        {u"notes", u"Mapping › Weitere Angaben › Hinweise"},
    }};
    // The named form rows are tried first. The if-initializer keeps name scoped to this branch.
    if (const QString name = text_for(form_rows, key); !name.isEmpty()) {
        return name;
    }
    // tax.exemptions.<category>.reason or .code: a row of the table of further categories.
    const QStringList parts = key.toString().split(u'.');
    // For example, tax.exemptions.E.code splits into four parts and gives "… › Kategorie E, Code".
    // Any fourth part other than code gives "Grund".
    if (parts.size() == 4 && parts[0] == u"tax" && parts[1] == u"exemptions") {
        return QStringLiteral("Mapping › Weitere Angaben › Befreiungsgründe weiterer Kategorien › Kategorie %1, %2")
            .arg(parts[2], parts[3] == u"code" ? QStringLiteral("Code") : QStringLiteral("Grund"));
    }
    // Any other key is shown as its path in the mapping file, so every key still gets a location.
    return QStringLiteral("excel_mapping.yaml › %1").arg(key);
}

}  // namespace tabulon
