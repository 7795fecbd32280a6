/*
 * Turns a spreadsheet mapping's discount and surcharge fields into AllowanceCharge entries on an
 * Invoice, and adds warnings to parse_warnings where a percentage and an amount disagree. The
 * header path splits one discount over the VAT groups that line_groups() builds from the lines, so
 * the lines must already be on the invoice; the surcharge is added as a single entry. The row path
 * reads a block of sheet rows, one entry per row, and a missing base defaults to the lines' net.
 * Both paths round with cents() and check agreement with disagree().
 */
#include "excel_reader/allowances_charges.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/line_items.h"
#include "excel_reader/mapping_form.h"
#include "invoice_parser/amount_text.h"
#include "workbook/cell_address.h"

#include <algorithm>

namespace tabulon {

namespace {

// The lines' net by VAT category as written on the line (empty: the invoice's) and rate.
struct LineGroup {
    QString category;
    Decimal rate;
    Decimal net;
};

// Groups keep the order in which each category and rate pair first appears, and lines with the
// same rate but a different category stay apart. Without lines there is one group holding the
// invoice's own rate and net total, so a header discount still has a base.
QList<LineGroup> line_groups(const Invoice& invoice)
{
    QList<LineGroup> groups;
    for (const LineItem& line : invoice.line_items) {
        const auto found = std::find_if(groups.begin(), groups.end(), [&line](const LineGroup& group) {
            return group.category == line.vat_category && group.rate == line.vat_rate;
        });
        if (found == groups.end()) {
            groups.append({line.vat_category, line.vat_rate, line.line_total});
        } else {
            found->net += line.line_total;
        }
    }
    if (groups.isEmpty()) {
        groups.append({QString(), invoice.vat_rate, invoice.net_total});
    }
    return groups;
}

// Rounds to two places, ties to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
Decimal cents(const Decimal& value)
{
    return value.quantize(2, Rounding::HalfEven);
}

// A cell whose text is empty, whether blank or unset, takes the fallback.
QString text_or(const CellValue& value, const QString& fallback)
{
    const QString text = _str(value);
    return text.isEmpty() ? fallback : text;
}

// Whether an amount given beside its percentage is more than a cent of rounding away from it.
bool disagree(const Decimal& amount, const Decimal& base, const Decimal& percentage)
{
    // Both sides are rounded to cents first. Example: 3 % of 200.00 is 6.00, so an amount of 6.01
    // passes and 6.02 is flagged.
    return (cents(amount) - cents(base * percentage / Decimal(100))).abs() > Decimal::from_string(u"0.01");
}

// "3 % von 200,00 € sind 6,00 €, in Excel stehen 10,00 €"
QString disagreement(const Decimal& amount, const Decimal& base, const Decimal& percentage)
{
    return QStringLiteral("%1 von %2 sind %3, in Excel stehen %4")
        .arg(percent_text(percentage), euro_text(base), euro_text(base * percentage / Decimal(100)), euro_text(amount));
}

// The XRechnung rule that a discount with percentage and base breaks when its amount is another.
const QString AMOUNT_FROM_PERCENTAGE = QStringLiteral("PEPPOL-EN16931-R040");

// Adds nothing when neither amount nor percentage is set, so a reason alone is ignored. Percentage
// and amount are taken by size, and the reason and code are copied into every group's part.
void add_discount(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    const CellValue amount_value = lookup(u"allowance_amount");
    const CellValue percent_value = lookup(u"allowance_percent");
    if (!is_set(amount_value) && !is_set(percent_value)) {
        return;
    }
    AllowanceCharge discount;
    discount.reason = text_or(lookup(u"allowance_reason"), QStringLiteral("Rabatt"));
    discount.reason_code = _str(lookup(u"allowance_reason_code"));
    if (is_set(percent_value)) {
        discount.percentage = percent_from(percent_value).abs();
    }

    const QList<LineGroup> groups = line_groups(invoice);
    Decimal lines_net;
    for (const LineGroup& group : groups) {
        lines_net += group.net;
    }
    const std::optional<Decimal> amount =
        is_set(amount_value) ? std::optional<Decimal>(_to_decimal(amount_value).abs()) : std::nullopt;
    // The check uses the net of all groups together; the amount stays as written, and the warning
    // says so.
    if (amount && discount.percentage && disagree(*amount, lines_net, *discount.percentage)) {
        invoice.parse_warnings << QStringLiteral("Rabatt: %1 – %2 (%6) und %3 (%7) prüfen; in der eRechnung "
                                                 "stehen %4 (%5).")
                                      .arg(disagreement(*amount, lines_net, *discount.percentage),
                                           location(u"allowance_percent"), location(u"allowance_amount"),
                                           euro_text(*amount), AMOUNT_FROM_PERCENTAGE,
                                           mapping_field_name(u"allowance_percent"), mapping_field_name(u"allowance_amount"));
    }
    // shared sums the cents given to every group but the last, which takes the remainder so the
    // parts add up exactly. Example: 100.00 over nets of 200 and 100 gives 66.67, then 100.00 −
    // 66.67 = 33.33.
    Decimal shared;
    for (qsizetype index = 0; index < groups.size(); ++index) {
        const LineGroup& group = groups.at(index);
        AllowanceCharge part = discount;
        part.vat_category = group.category;
        part.vat_rate = group.rate;
        // A base amount is stated only when a percentage was given; a discount given only as an
        // amount carries no base.
        if (part.percentage) {
            part.base_amount = group.net;
        }
        // Here a percentage must be set, because add_discount returned early otherwise; each
        // group's part is rounded on its own.
        if (!amount) {
            part.amount = cents(group.net * *part.percentage / Decimal(100));
        } else if (index + 1 == groups.size()) {
            part.amount = *amount - shared;
        } else {
            // With a zero net there is nothing to share in proportion, so earlier groups get 0 and
            // the last group takes the whole amount.
            part.amount = lines_net.is_zero() ? Decimal() : cents(*amount * group.net / lines_net);
            shared += part.amount;
        }
        invoice.allowances_charges.append(part);
    }
}

void add_surcharge(Invoice& invoice, const FieldLookup& lookup)
{
    const CellValue amount = lookup(u"charge_amount");
    if (!is_set(amount)) {
        return;
    }
    // A negative surcharge lowers the invoice: it is a discount, as in the rows.
    const Decimal signed_amount = _to_decimal(amount);
    AllowanceCharge charge;
    // Zero is not negative, so an amount of 0 counts as a charge.
    charge.is_charge = !signed_amount.is_negative();
    charge.amount = signed_amount.abs();
    charge.reason = text_or(lookup(u"charge_reason"), charge.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"));
    charge.reason_code = _str(lookup(u"charge_reason_code"));
    const CellValue rate = lookup(u"charge_vat_rate");
    // An empty rate cell means the invoice's rate; no VAT category is set on the surcharge.
    charge.vat_rate = rate.is_empty() ? invoice.vat_rate : percent_from(rate);
    invoice.allowances_charges.append(charge);
}

}  // namespace

void read_header_allowances_charges(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    // The discount entries come before the surcharge in allowances_charges.
    add_discount(invoice, lookup, location);
    add_surcharge(invoice, lookup);
}

void read_allowance_charge_rows(const Worksheet& sheet, Invoice& invoice, const MappingEntries& columns,
                                int first_row, int last_row)
{
    const auto column = [&columns](QStringView key) { return mapping_column(columns, key); };
    const int amount_column = column(u"amount");
    const int percent_column = column(u"percent");
    const int base_column = column(u"base");
    const int reason_column = column(u"reason");
    const int code_column = column(u"reason_code");
    const int rate_column = column(u"vat_rate");
    const int category_column = column(u"vat_category");
    static const CellValue nothing;
    // A column number of 0 or below means the column is not mapped; it reads as the shared empty
    // cell.
    const auto at = [&sheet](int row, int col) -> const CellValue& { return col > 0 ? sheet.cell(row, col) : nothing; };

    // The lines' net is the base for rows that have a percentage but no base cell; without lines,
    // the invoice's net total is used instead.
    Decimal lines_net;
    for (const LineItem& line : std::as_const(invoice.line_items)) {
        lines_net += line.line_total;
    }
    if (invoice.line_items.isEmpty()) {
        lines_net = invoice.net_total;
    }

    // The loop never goes past the sheet's last possible row, even when last_row is larger.
    last_row = std::min(last_row, CellAddress::MAX_ROW);
    for (int row = first_row; row <= last_row; ++row) {
        const CellValue& amount = at(row, amount_column);
        const CellValue& percent = at(row, percent_column);
        const CellValue& reason = at(row, reason_column);
        // Only amount, percent and reason decide where the list ends; a row holding just a base or
        // a code still ends it.
        if (amount.is_empty() && percent.is_empty() && reason.is_empty()) {
            break;
        }
        // A row of amount 0 stays: it can state the breakdown of an exempt category.
        const bool has_amount = !_str(amount).isEmpty();
        const bool has_percent = !_str(percent).isEmpty();
        if (!has_amount && !has_percent) {
            invoice.parse_warnings << QStringLiteral("Rabatte und Zuschläge, Zeile %1: „%2“ hat weder Betrag noch "
                                                     "Prozentsatz und fehlt in der eRechnung – Betrag (Spalte %3, "
                                                     "auch 0) oder Prozentsatz (Spalte %4) eintragen.")
                                          .arg(QString::number(row), _str(reason), mapping_value(columns, u"amount"),
                                               mapping_value(columns, u"percent"));
            continue;
        }
        AllowanceCharge entry;
        const CellValue& base = at(row, base_column);
        // The percentage's sign sets the kind first; a non-zero amount below overrides it, and a
        // zero percentage gives a discount.
        if (has_percent) {
            const Decimal signed_percent = percent_from(percent);
            entry.percentage = signed_percent.abs();
            entry.base_amount = is_set(base) ? _to_decimal(base).abs() : lines_net;
            // Example: 3 % of a base of 200 gives 6.00. An amount cell, when set, replaces this
            // value.
            entry.amount = cents(*entry.base_amount * *entry.percentage / Decimal(100));
            entry.is_charge = signed_percent.sign() > 0;
        }
        if (has_amount) {
            const Decimal signed_amount = _to_decimal(amount);
            entry.amount = signed_amount.abs();
            // An amount of 0 has no sign; then the percentage's tells, else a reason code of
            // letters (the charge codes of UNTDID 7161), or it is a discount.
            if (!signed_amount.is_zero() || !has_percent) {
                entry.is_charge = signed_amount.sign() > 0;
            }
            // The reason code decides only when the amount is 0 and the percentage is 0 or absent.
            // A code that starts with a letter makes a charge; a digit or no code makes a
            // discount.
            if (signed_amount.is_zero() && (!has_percent || percent_from(percent).is_zero())) {
                const QString code = _str(at(row, code_column)).trimmed();
                entry.is_charge = !code.isEmpty() && code.at(0).isLetter();
            }
            // The row's amount is compared with its percentage of the row's own base, which is the
            // base cell or else the lines' net.
            if (entry.percentage && disagree(entry.amount, *entry.base_amount, *entry.percentage)) {
                invoice.parse_warnings << QStringLiteral("%1 in Zeile %2: %3 – Betrag (Spalte %4) oder Prozentsatz "
                                                         "(Spalte %5) prüfen (%6).")
                                              .arg(entry.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"))
                                              .arg(row)
                                              .arg(disagreement(entry.amount, *entry.base_amount, *entry.percentage),
                                                   mapping_value(columns, u"amount"), mapping_value(columns, u"percent"),
                                                   AMOUNT_FROM_PERCENTAGE);
            }
        }
        // The default reason follows the kind as finally decided, so a zero row with a letter code
        // gets "Zuschlag".
        entry.reason = text_or(reason, entry.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"));
        entry.reason_code = _str(at(row, code_column));
        const CellValue& rate = at(row, rate_column);
        entry.vat_rate = rate.is_empty() ? invoice.vat_rate : percent_from(rate);
        // The category is trimmed and upper-cased; an empty cell leaves it empty.
        entry.vat_category = _str(at(row, category_column)).trimmed().toUpper();
        invoice.allowances_charges.append(entry);
    }
}

}  // namespace tabulon
