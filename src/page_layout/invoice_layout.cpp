/*
 * Turns a parsed invoice into the ordered list of flow blocks for FlowDocument: an optional sender
 * line, buyer address (beside a delivery address when there is one), reference table, title and
 * rule, item table, totals table, tax remarks, notes and payment lines, a closing rule and line,
 * and the seller's footer when there is no letterhead. The styles are built once from the font
 * pair; the second font serves headings and bold cells, the first the rest. Amounts and VAT groups
 * come from monetary_totals and vat_breakdown, and every number and date passes through the German
 * formatters. The two _render_invoice overloads build the same document and differ only in whether
 * it becomes a PDF of its own or pages appended to an existing one.
 */
#include "page_layout/invoice_layout.h"

#include "invoice_parser/payment_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/flow_document.h"
#include "page_layout/german_format.h"
#include "page_layout/paragraph_block.h"
#include "page_layout/rule_block.h"
#include "page_layout/spacer_block.h"
#include "page_layout/table_block.h"

#include <QHash>

#include <algorithm>

namespace tabulon {
namespace {

constexpr RgbColor DARK_NAVY{0x1a, 0x1a, 0x2e};
constexpr RgbColor PALE_BLUE_GREY{0xf0, 0xf4, 0xf8};
constexpr RgbColor GREY{0x80, 0x80, 0x80};
constexpr RgbColor LIGHT_GREY{0xd3, 0xd3, 0xd3};

const QString DASH = QStringLiteral("\u2014");

// The four paragraph styles the page uses, filled by make_styles.
struct Styles {
    ParagraphStyle h1;
    ParagraphStyle body;
    ParagraphStyle small;
    ParagraphStyle addr;
};

// Sizes and pitches are in points; colours left unset keep the ParagraphStyle default.
Styles make_styles(const FontPair& fonts)
{
    Styles styles;
    styles.h1.font = layout_font(fonts.second, 14);
    styles.h1.pitch = 17;
    styles.h1.color = DARK_NAVY;
    styles.h1.space_after = 4;

    styles.body.font = layout_font(fonts.first, 9);
    styles.body.pitch = 13;

    styles.small.font = layout_font(fonts.first, 7.5);
    styles.small.pitch = 9;
    styles.small.color = GREY;

    // The address style is the body style with a 0.5 cm left indent, so both share font and pitch.
    styles.addr = styles.body;
    styles.addr.left_indent = 0.5 * CM;
    return styles;
}

// Only the text is set; every other cell field keeps its default until a table's style calls
// change it.
TableCell text_cell(const QString& text)
{
    TableCell cell;
    cell.text = text;
    return cell;
}

TableBlock::Row text_row(const QStringList& texts)
{
    TableBlock::Row row;
    // Exactly as long as needed: a long invoice holds tens of thousands of cells at once.
    row.reserve(texts.size());
    for (const QString& text : texts) {
        row << text_cell(text);
    }
    return row;
}

// Only a truly empty text becomes the dash; blanks alone are kept.
QString or_dash(const QString& text)
{
    return text.isEmpty() ? DASH : text;
}

// Postcode and city of a party, joined by one blank.
QString place_of(const Party& party)
{
    // Trimmed so that a missing postcode or city leaves no stray blank; with both empty the result
    // is empty.
    return (party.postcode + u' ' + party.city).trimmed();
}

// The non-empty parts, joined by a middle dot.
QString joined(const QStringList& parts)
{
    // Each part is trimmed and blank ones are dropped: {"A", " ", "B"} gives "A · B", and
    // all-blank input gives an empty string, which callers test for.
    QStringList present;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) {
            present << part.trimmed();
        }
    }
    return present.join(QStringLiteral(" · "));
}

QString labelled(const char* label, const QString& value)
{
    // An empty value yields an empty string, so joined drops the label along with it.
    return value.trimmed().isEmpty() ? QString() : QString::fromUtf8(label) + value.trimmed();
}

// What the page says about the seller when no letterhead does: who, where, the tax identifiers
// (section 14 (4) UStG), the register entry, contact and bank. Empty lines are left out.
QStringList seller_footer(const Invoice& invoice)
{
    // The country is left out when it is "DE"; any other code is printed as it stands.
    const Party& seller = invoice.seller;
    const QStringList lines{
        joined({seller.name, seller.street, seller.address_line2, seller.address_line3, place_of(seller),
                seller.country == u"DE" ? QString() : seller.country}),
        joined({labelled("USt-IdNr.: ", seller.tax_id), labelled("Steuernummer: ", seller.tax_number),
                labelled("Registereintrag: ", seller.company_id), seller.legal_info}),
        joined({labelled("Kontakt: ", seller.contact), labelled("Tel.: ", seller.phone),
                labelled("E-Mail: ", seller.email)}),
        // Bank and BIC say nothing to pay to without the account.
        invoice.iban.isEmpty() ? QString()
                               : joined({invoice.bank, labelled("IBAN: ", invoice.iban), labelled("BIC: ", invoice.bic)}),
    };
    // Drops the lines that joined left empty, so no blank footer line is drawn.
    QStringList footer;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            footer << line;
        }
    }
    return footer;
}

// "01.03.2025 – 31.03.2025", or one end with "ab"/"bis".
QString period_text(const OptionalDate& start, const OptionalDate& end)
{
    // With neither date this would print "bis" and a dash; every caller checks that at least one
    // end is set.
    if (start && end) {
        return _fmtd(start) + QStringLiteral(" – ") + _fmtd(end);
    }
    return start ? QStringLiteral("ab ") + _fmtd(start) : QStringLiteral("bis ") + _fmtd(end);
}

// The way of paying in words: where to transfer the amount to, or when and from where it is
// debited, or which card is charged.
QStringList payment_lines(const Invoice& invoice)
{
    const PaymentMeans& payment = invoice.payment_means;
    // Worked out once before the branches; only the direct debit and card sentences use it.
    const QString amount = _fmtn(monetary_totals(invoice).due_payable) + QStringLiteral(" EUR");
    QStringList lines;
    // The payee, when named, comes first, ahead of any way of paying.
    if (!invoice.payee.name.trimmed().isEmpty()) {
        lines << QStringLiteral("Zahlungsempfänger: ") + invoice.payee.name.trimmed();
    }
    if (is_credit_transfer(payment.code)) {
        // One line per account, e.g. "IBAN: … | BIC: …", with the holder put in front when it
        // differs from the seller's trimmed name.
        for (const PaymentAccount& account : payment_accounts(invoice)) {
            QString bank = QStringLiteral("IBAN: ") + account.iban;
            if (!account.bic.isEmpty()) {
                bank += QStringLiteral("  |  BIC: ") + account.bic;
            }
            // An account the seller does not hold says whose it is, as the XML does.
            if (account.holder != invoice.seller.name.trimmed()) {
                bank = QStringLiteral("Kontoinhaber: %1  |  %2").arg(account.holder, bank);
            }
            lines << bank;
        }
        // The remittance text wins over the generic request to quote the invoice number.
        lines << (payment.remittance_information.trimmed().isEmpty()
                      ? QStringLiteral("Bitte geben Sie bei der Überweisung die Rechnungsnummer an.")
                      : QStringLiteral("Verwendungszweck: ") + payment.remittance_information.trimmed());
    } else if (is_direct_debit(payment.code)) {
        // The date and debited account are only added when present, so the sentence reads whole
        // either way.
        QString sentence = QStringLiteral("Der Betrag von %1 wird").arg(amount);
        if (invoice.due_date) {
            sentence += QStringLiteral(" am ") + _fmtd(invoice.due_date);
        }
        sentence += QStringLiteral(" per SEPA-Lastschrift");
        if (!payment.debited_account.isEmpty()) {
            sentence += QStringLiteral(" von Ihrem Konto ") + payment.debited_account;
        }
        lines << sentence + QStringLiteral(" eingezogen.");
        const QString mandate = joined({labelled("Mandatsreferenz: ", payment.mandate_reference),
                                        labelled("Gläubiger-ID: ", payment.creditor_id)});
        if (!mandate.isEmpty()) {
            lines << mandate;
        }
    } else if (is_card_payment(payment.code)) {
        QString sentence = QStringLiteral("Der Betrag von %1 wird Ihrer Karte").arg(amount);
        if (!payment.card_number.isEmpty()) {
            sentence += QStringLiteral(" mit der Endung ") + payment.card_number;
        }
        lines << sentence + QStringLiteral(" belastet.");
        if (!payment.card_holder.isEmpty()) {
            lines << QStringLiteral("Karteninhaber: ") + payment.card_holder;
        }
    } else if (payment.code == u"10") {
        lines << QStringLiteral("Zahlungsart: Barzahlung");
    } else {
        // Any other code is printed as the raw code, without a description.
        lines << QStringLiteral("Zahlungsart: Code %1 (UNTDID 4461)").arg(payment.code);
    }
    return lines;
}

// The lines of an address block: name, attention, street, further lines, place, region and a
// foreign country.
QStringList address_lines(const Party& party, const QString& attention = QString())
{
    QStringList lines;
    // The lines in this order: name, attention, street, two further lines, place, subdivision and
    // a country other than "DE"; blank ones are skipped.
    for (const QString& line : {party.name, attention, party.street, party.address_line2, party.address_line3,
                                place_of(party), party.subdivision,
                                party.country == u"DE" ? QString() : party.country}) {
        if (!line.trimmed().isEmpty()) {
            lines << line.trimmed();
        }
    }
    return lines;
}

bool has_deliver_to(const Invoice& invoice)
{
    const Party& place = invoice.deliver_to;
    // A postcode or region alone does not count as a delivery address.
    return !place.name.trimmed().isEmpty() || !place.street.trimmed().isEmpty() || !place.city.trimmed().isEmpty()
           || !place.identifier.trimmed().isEmpty();
}

// What the line says beyond its name: the item's description, identifiers, origin and
// attributes, the list price and its discount, the price base, the buyer's order line and
// object, the line's note.
QStringList item_details(const LineItem& item)
{
    QStringList details;
    // Blank values are skipped; an empty label adds the value by itself.
    const auto add = [&details](const char* label, const QString& value) {
        if (!value.trimmed().isEmpty()) {
            details << QString::fromUtf8(label) + value.trimmed();
        }
    };
    add("", item.item_description);
    // A scheme of "0160" or none prints the id alone; any other scheme follows the id in
    // parentheses.
    add("GTIN: ", item.standard_item_id.scheme == u"0160" || item.standard_item_id.scheme.isEmpty()
                      ? item.standard_item_id.id
                      : QStringLiteral("%1 (%2)").arg(item.standard_item_id.id, item.standard_item_id.scheme));
    add("Ihre Art.-Nr.: ", item.buyer_item_id);
    for (const ItemAttribute& attribute : item.attributes) {
        // Attributes are added as "name: value" without a blank check.
        details << attribute.name + QStringLiteral(": ") + attribute.value;
    }
    add("Herkunftsland: ", item.origin_country);
    if (item.gross_price) {
        QString price = QStringLiteral("Listenpreis ") + _fmtq(*item.gross_price);
        // A zero discount is not mentioned beside the list price.
        if (item.price_discount && !item.price_discount->is_zero()) {
            price += QStringLiteral(", abzgl. ") + _fmtq(*item.price_discount);
        }
        details << price;
    }
    // A base of 1 says nothing; 100.00 normalizes to "100" and 2.5 reads "2,5", followed by the
    // base unit or else the line's unit.
    if (item.base_quantity && *item.base_quantity != Decimal(1)) {
        // A base such as 100 pieces reads as a count, without decimal places.
        details << QStringLiteral("Preis je %1 %2").arg(item.base_quantity->normalized().to_string().replace(u'.', u','),
                                                        item.base_quantity_unit.isEmpty() ? item.unit : item.base_quantity_unit);
    }
    add("Ihre Bestellposition: ", item.order_line_reference);
    add("Objekt: ", item.object_id.id);
    add("Kostenstelle: ", item.accounting_reference);
    add("", item.note);
    return details;
}

// The cash discount in words, with the amount it saves.
QString cash_discount_text(const Invoice& invoice)
{
    // Only called when the invoice has a cash discount.
    const CashDiscount& discount = *invoice.cash_discount;
    // Without a base of its own the discount applies to the amount due: 2 % of 1000 gives "(20,00
    // EUR)".
    const Decimal base = discount.base_amount.value_or(monetary_totals(invoice).due_payable);
    return QStringLiteral("Skonto: %1 % bei Zahlung innerhalb von %2 Tagen (%3 EUR).")
        .arg(_fmt_rate(discount.percentage))
        .arg(discount.days)
        .arg(_fmtn(base * discount.percentage / Decimal(100)));
}

// Two label/value tables set side by side as the two cells of a one-row outer table; the inner
// tables are shared with their cells.
std::unique_ptr<TableBlock> meta_block(const Invoice& invoice, const FontPair& fonts)
{
    QList<TableBlock::Row> left_rows{
        text_row({QStringLiteral("Rechnungsnummer:"), or_dash(invoice.invoice_number)}),
        text_row({QStringLiteral("Rechnungsdatum:"), _fmtd(invoice.invoice_date)}),
        text_row({QStringLiteral("Fälligkeitsdatum:"), _fmtd(invoice.due_date)}),
    };
    // The customer number row appears only when the buyer has an id.
    if (!invoice.buyer.id.trimmed().isEmpty()) {
        left_rows << text_row({QStringLiteral("Kundennummer:"), invoice.buyer.id.trimmed()});
    }
    auto left = std::make_shared<TableBlock>(QList<qreal>{4.0 * CM, 5.0 * CM}, std::move(left_rows));
    _meta_style(*left, fonts);

    QList<TableBlock::Row> right_rows{
        text_row({QStringLiteral("Lieferdatum:"), _fmtd(invoice.delivery_date)}),
        text_row({QStringLiteral("Bestellreferenz:"), or_dash(invoice.order_reference)}),
    };
    // Optional references appear in this fixed order, each only when its value is not blank.
    for (const auto& [label, value] :
         {std::pair{"Auftragsnummer:", invoice.sales_order_reference},
          std::pair{"Lieferschein:", invoice.despatch_advice_reference},
          std::pair{"Wareneingang:", invoice.receiving_advice_reference},
          std::pair{"Vergabe/Los:", invoice.tender_reference}, std::pair{"Objekt:", invoice.invoiced_object.id},
          std::pair{"Vertrag:", invoice.contract_reference}}) {
        if (!value.trimmed().isEmpty()) {
            right_rows << text_row({QString::fromUtf8(label), value.trimmed()});
        }
    }
    if (invoice.tax_point_date) {
        right_rows << text_row({QStringLiteral("Steuerzeitpunkt:"), _fmtd(invoice.tax_point_date)});
    }
    if (invoice.period_start || invoice.period_end) {
        right_rows << text_row(
            {QStringLiteral("Leistungszeitraum:"), period_text(invoice.period_start, invoice.period_end)});
    }
    // The preceding invoice's date is only shown beneath its number.
    if (!invoice.preceding_invoice_number.isEmpty()) {
        right_rows << text_row({QStringLiteral("Zu Rechnung:"), invoice.preceding_invoice_number});
        if (invoice.preceding_invoice_date) {
            right_rows << text_row({QStringLiteral("vom:"), _fmtd(invoice.preceding_invoice_date)});
        }
    }
    auto right = std::make_shared<TableBlock>(QList<qreal>{3.5 * CM, 5.0 * CM}, std::move(right_rows));
    _meta_style(*right, fonts);

    TableCell left_cell;
    left_cell.block = left;
    TableCell right_cell;
    right_cell.block = right;
    auto outer = std::make_unique<TableBlock>(QList<qreal>{8.7 * CM, 8.7 * CM},
                                              QList<TableBlock::Row>{{left_cell, right_cell}});
    // Without side padding the inner tables start at the outer cells' edges; both halves are
    // aligned to the top as their row counts differ.
    outer->style(0, 0, -1, -1, [](TableCell& cell) {
        cell.vertical_alignment = Qt::AlignTop;
        cell.left_padding = 0;
        cell.right_padding = 0;
    });
    return outer;
}

// The title above the items: the kind of document, as German law names it.
QString document_title(const QString& type_code)
{
    // Built once on first use; any code not listed, e.g. "380", falls back to "RECHNUNG".
    static const QHash<QString, QString> titles{
        {QStringLiteral("381"), QStringLiteral("GUTSCHRIFT")},
        {QStringLiteral("384"), QStringLiteral("RECHNUNGSKORREKTUR")},
        {QStringLiteral("389"), QStringLiteral("GUTSCHRIFT")},
        {QStringLiteral("326"), QStringLiteral("TEILRECHNUNG")},
        {QStringLiteral("875"), QStringLiteral("ABSCHLAGSRECHNUNG")},
        {QStringLiteral("876"), QStringLiteral("TEILSCHLUSSRECHNUNG")},
        {QStringLiteral("877"), QStringLiteral("SCHLUSSRECHNUNG")},
    };
    return titles.value(type_code, QStringLiteral("RECHNUNG"));
}

// "Rabatt 5 %:" or "Versandkosten:".
QString allowance_charge_label(const AllowanceCharge& allowance_charge)
{
    // Without a reason the label is "Zuschlag" or "Rabatt"; a percentage is appended, giving
    // "Rabatt 5 %:".
    QString label = allowance_charge.reason.isEmpty()
                        ? (allowance_charge.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"))
                        : allowance_charge.reason;
    if (allowance_charge.percentage) {
        label += QStringLiteral(" %1 %").arg(_fmt_rate(*allowance_charge.percentage));
    }
    return label + u':';
}

// A discount as a negative amount, a surcharge as a positive one.
QString signed_amount(const AllowanceCharge& allowance_charge)
{
    return _fmtn(allowance_charge.is_charge ? allowance_charge.amount : -allowance_charge.amount);
}

// Whether the rate alone does not tell the groups apart (0 % exempt beside 0 % reverse charge).
bool rate_is_shared(const QList<VatGroup>& groups, const Decimal& rate)
{
    // Counts groups with exactly this rate; true only when two or more share it.
    return std::count_if(groups.begin(), groups.end(), [&rate](const VatGroup& group) { return group.rate == rate; })
           > 1;
}

// How the page names a VAT group: by its rate ("7 %"), and where another group has the same rate
// by its category code too ("0 % AE"), so that column, totals and exemption reason agree.
QString rate_text(const QList<VatGroup>& groups, const QString& category, const Decimal& rate)
{
    // Two 0 % groups named E and AE read "0 % E" and "0 % AE"; a lone 19 % group reads "19 %".
    const QString text = _fmt_rate(rate) + QStringLiteral(" %");
    return rate_is_shared(groups, rate) ? text + u' ' + category : text;
}

// An invoice of several VAT groups names each line's rate in a column taken from the description.
std::unique_ptr<TableBlock> item_table(const Invoice& invoice, const QList<VatGroup>& groups, const FontPair& fonts)
{
    // With a single VAT group the rate column is left out.
    const bool rate_column = groups.size() > 1;
    QStringList header{QStringLiteral("Pos"), QStringLiteral("Art.-Nr."), QStringLiteral("Beschreibung"),
                       QStringLiteral("Menge"), QStringLiteral("Einheit"), QStringLiteral("EP EUR")};
    if (rate_column) {
        header << QStringLiteral("USt %");
    }
    header << QStringLiteral("GP EUR");
    // Positions such as "SZ300540" need a wider column, taken from the description; numbered lines
    // keep the narrow one.
    const bool long_positions = std::any_of(invoice.line_items.begin(), invoice.line_items.end(),
                                            [](const LineItem& item) { return item.position.size() > 3; });
    // A single position longer than three characters widens the column for every line.
    const qreal position_width = long_positions ? 2.0 * CM : 1.0 * CM;
    const qreal rate_width = rate_column ? 1.5 * CM : 0.0;
    // The description column gives up whatever the position and rate columns take, so the columns
    // always add up to 17.2 cm: 2.0 cm positions and a rate column leave it 4.0 cm, the narrow
    // layout 6.5 cm.
    QList<qreal> widths{position_width, 2.2 * CM, 7.5 * CM - position_width - rate_width,
                        1.5 * CM, 1.5 * CM, 2.2 * CM};
    if (rate_column) {
        widths << rate_width;
    }
    widths << 2.3 * CM;
    auto table = std::make_unique<TableBlock>(std::move(widths));
    // One row for the header and one per line item.
    table->reserve_rows(invoice.line_items.size() + 1);
    table->add_row(text_row(header));
    for (const LineItem& item : invoice.line_items) {
        // Name, details, period and line allowances or charges go into one cell, one per text
        // line.
        QString description = item.description;
        for (const QString& detail : item_details(item)) {
            description += u'\n' + detail;
        }
        if (item.period_start || item.period_end) {
            description += QStringLiteral("\nLeistungszeitraum: ") + period_text(item.period_start, item.period_end);
        }
        for (const AllowanceCharge& allowance_charge : item.allowances_charges) {
            description += u'\n' + allowance_charge_label(allowance_charge) + u' ' + signed_amount(allowance_charge);
        }
        QStringList cells{item.position, or_dash(item.article_id), description, _fmtq(item.quantity), item.unit,
                          _fmtq(item.unit_price)};
        if (rate_column) {
            // The line's category is looked up so that a rate shared by two groups names the right
            // one.
            cells << rate_text(groups, category_of(invoice, item), item.vat_rate);
        }
        cells << _fmtn(item.line_total);
        table->add_row(text_row(cells));
    }

    const LayoutFont normal = layout_font(fonts.first, 8);
    const LayoutFont bold = layout_font(fonts.second, 8);
    // Run in this order so the header styling below replaces the normal font on the first row.
    table->style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.top_padding = 4;
        cell.bottom_padding = 4;
    });
    table->style(0, 0, -1, 0, [&bold](TableCell& cell) {
        cell.font = bold;
        cell.text_color = WHITE;
        cell.background = DARK_NAVY;
        cell.alignment = Qt::AlignLeft;
    });
    for (int row = 1; row < table->row_count(); ++row) {
        // Odd rows are white and even rows pale blue grey, so the first item row is white.
        const RgbColor background = row % 2 == 1 ? WHITE : PALE_BLUE_GREY;
        table->style(0, row, -1, row, [&background](TableCell& cell) { cell.background = background; });
    }
    // From the quantity column rightwards, item rows are right-aligned; the header row keeps its
    // left alignment.
    table->style(3, 1, -1, -1, [](TableCell& cell) { cell.alignment = Qt::AlignRight; });
    table->set_grid(LinePen{LIGHT_GREY, 0.3});
    return table;
}

// With several VAT groups, each group's net amount stands beside its VAT, as the law asks of
// such an invoice.
std::unique_ptr<TableBlock> totals_table(const Invoice& invoice, const QList<VatGroup>& groups,
                                         const FontPair& fonts)
{
    const QString eur = QStringLiteral(" EUR");
    const MonetaryTotals totals = monetary_totals(invoice);
    QList<TableBlock::Row> rows;
    // The subtotal and the document's allowances and charges are only listed when there are any.
    if (!invoice.allowances_charges.isEmpty()) {
        rows << text_row({QStringLiteral("Summe Positionen:"), _fmtn(totals.line_total) + eur});
        for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
            rows << text_row({allowance_charge_label(allowance_charge), signed_amount(allowance_charge) + eur});
        }
    }
    rows << text_row({QStringLiteral("Nettobetrag:"), _fmtn(totals.tax_basis) + eur});
    // Each group's VAT row, preceded by its net row when there are several groups.
    for (const VatGroup& group : groups) {
        const QString rate = rate_text(groups, group.category, group.rate);
        if (groups.size() > 1) {
            rows << text_row({QStringLiteral("Netto %1:").arg(rate), _fmtn(group.basis) + eur});
        }
        rows << text_row({QStringLiteral("MwSt. %1:").arg(rate), _fmtn(group.tax) + eur});
    }
    // Recomputed on purpose: the printed sum must agree with the lines above it.
    QList<int> bold_rows{static_cast<int>(rows.size())};
    // Its index was recorded just before this append, so it marks this row.
    rows << text_row({QStringLiteral("Gesamtbetrag:"), _fmtn(totals.grand_total) + eur});
    // The amount due only gets its own row when something was prepaid or rounded; otherwise the
    // grand total is the last bold row.
    if (!totals.prepaid.is_zero() || !totals.rounding.is_zero()) {
        if (!totals.prepaid.is_zero()) {
            // Prepaid amounts are shown as a deduction, with a minus sign.
            rows << text_row({QStringLiteral("Bereits gezahlt:"), _fmtn(-totals.prepaid) + eur});
        }
        if (!totals.rounding.is_zero()) {
            rows << text_row({QStringLiteral("Rundung:"), _fmtn(totals.rounding) + eur});
        }
        bold_rows << static_cast<int>(rows.size());
        rows << text_row({QStringLiteral("Zahlbetrag:"), _fmtn(totals.due_payable) + eur});
    }
    auto table = std::make_unique<TableBlock>(QList<qreal>{4.0 * CM, 3.0 * CM}, std::move(rows));
    const LayoutFont normal = layout_font(fonts.first, 9);
    const LayoutFont bold = layout_font(fonts.second, 9);
    table->style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.bottom_padding = 3;
    });
    // Each recorded row is set bold with a 1 pt black line above it.
    for (const int row : std::as_const(bold_rows)) {
        table->style(0, row, -1, row, [&bold](TableCell& cell) { cell.font = bold; });
        table->set_line_above(row, LinePen{BLACK, 1.0});
    }
    // The amount column is right-aligned, and the whole table sits at the right of the frame.
    table->style(1, 0, 1, -1, [](TableCell& cell) { cell.alignment = Qt::AlignRight; });
    table->set_alignment(Qt::AlignRight);
    return table;
}

}  // namespace

// All cells get the normal font and 2 pt bottom padding, then the first column of labels is set
// bold.
void _meta_style(TableBlock& table, const FontPair& fonts)
{
    const LayoutFont normal = layout_font(fonts.first, 9);
    const LayoutFont bold = layout_font(fonts.second, 9);
    table.style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.bottom_padding = 2;
    });
    table.style(0, 0, 0, -1, [&bold](TableCell& cell) { cell.font = bold; });
}

// The blocks in page order; with a letterhead the sender line and the seller's footer are left
// out, as are the keeps among the last blocks.
std::vector<std::unique_ptr<FlowBlock>> _invoice_blocks(const Invoice& invoice, const FontPair& fonts,
                                                        bool with_letterhead, const QString& closing_line)
{
    const Styles styles = make_styles(fonts);
    std::vector<std::unique_ptr<FlowBlock>> blocks;
    // Both helpers append to `blocks`, so the order of calls below is the order on the page.
    const auto paragraph = [&blocks](const QString& text, const ParagraphStyle& style) {
        blocks.push_back(std::make_unique<ParagraphBlock>(text, style));
    };
    const auto spacer = [&blocks](qreal height) { blocks.push_back(std::make_unique<SpacerBlock>(height)); };

    spacer(0.2 * CM);
    // The one-line sender above the address only appears without a letterhead and when some sender
    // part is set.
    if (!with_letterhead) {
        const QString sender = joined({invoice.seller.name, invoice.seller.street, invoice.seller.address_line2,
                                       place_of(invoice.seller)});
        if (!sender.isEmpty()) {
            paragraph(sender, styles.small);
            spacer(0.1 * CM);
        }
    }
    const QString attention =
        invoice.buyer.contact.trimmed().isEmpty() ? QString() : QStringLiteral("z. Hd. ") + invoice.buyer.contact.trimmed();
    // An attention line "z. Hd. …" is added only when the buyer names a contact.
    const QStringList buyer_lines = address_lines(invoice.buyer, attention);
    if (has_deliver_to(invoice)) {
        // The deliver-to place stands beside the buyer's address, as on a paper invoice.
        QStringList deliver_lines{QStringLiteral("Lieferanschrift:")};
        deliver_lines << address_lines(invoice.deliver_to);
        if (!invoice.deliver_to.identifier.trimmed().isEmpty()) {
            deliver_lines << QStringLiteral("Ort-ID: ") + invoice.deliver_to.identifier.trimmed();
        }
        // One row of two cells, each holding its address lines joined by line breaks.
        auto addresses = std::make_unique<TableBlock>(QList<qreal>{8.7 * CM, 8.7 * CM},
                                                      QList<TableBlock::Row>{text_row({buyer_lines.join(u'\n'),
                                                                                       deliver_lines.join(u'\n')})});
        addresses->style(0, 0, -1, -1, [&styles](TableCell& cell) {
            cell.font = styles.addr.font;
            cell.vertical_alignment = Qt::AlignTop;
            cell.left_padding = 0;
        });
        blocks.push_back(std::move(addresses));
    } else {
        // Without a delivery address each buyer line is a paragraph of its own.
        for (const QString& line : buyer_lines) {
            paragraph(line, styles.addr);
        }
    }
    spacer(1.6 * CM);
    blocks.push_back(meta_block(invoice, fonts));
    spacer(1.5 * CM);
    paragraph(document_title(invoice.type_code), styles.h1);
    blocks.push_back(std::make_unique<RuleBlock>(0.8, DARK_NAVY));
    spacer(0.3 * CM);
    const QList<VatGroup> groups = vat_breakdown(invoice);
    // With no line items a short remark takes the table's place.
    if (invoice.line_items.isEmpty()) {
        paragraph(QStringLiteral("(Keine Einzelpositionen)"), styles.body);
    } else {
        blocks.push_back(item_table(invoice, groups, fonts));
    }
    spacer(0.5 * CM);
    // The index is taken before the append, so it is the totals table's index.
    const size_t totals_block = blocks.size();
    blocks.push_back(totals_table(invoice, groups, fonts));
    // Exempt and reverse-charge invoices must say why no VAT is charged.
    for (const VatGroup& group : groups) {
        if (!group.exemption_reason.trimmed().isEmpty()) {
            // Where two categories share a rate, the reason names the one it explains.
            const QString prefix = rate_is_shared(groups, group.rate)
                                       ? rate_text(groups, group.category, group.rate) + QStringLiteral(": ")
                                       : QString();
            paragraph(prefix + group.exemption_reason, styles.body);
        }
    }
    // The VAT in another currency is only printed when its amount is known and that currency is
    // set and differs from the invoice's.
    if (invoice.tax_total_in_tax_currency && !invoice.tax_currency.isEmpty() && invoice.tax_currency != invoice.currency) {
        paragraph(QStringLiteral("Umsatzsteuer in %1: %2 %1").arg(invoice.tax_currency, _fmtn(*invoice.tax_total_in_tax_currency)),
                  styles.body);
    }
    // A tax representative is only named when it has a name; its address and VAT id are joined
    // into one line.
    if (const Party& representative = invoice.tax_representative; !representative.name.trimmed().isEmpty()) {
        QStringList parts = address_lines(representative);
        parts << labelled("USt-IdNr. ", representative.tax_id);
        paragraph(QStringLiteral("Steuerlicher Vertreter: ") + joined(parts), styles.body);
    }
    spacer(0.5 * CM);
    for (const DocumentNote& note : invoice.notes) {
        paragraph(note.text, styles.body);
    }
    if (!invoice.payment_terms.isEmpty()) {
        paragraph(QStringLiteral("Zahlungsbedingungen: ") + invoice.payment_terms, styles.body);
    }
    if (invoice.cash_discount) {
        paragraph(cash_discount_text(invoice), styles.body);
    }
    for (const QString& line : payment_lines(invoice)) {
        paragraph(line, styles.body);
    }
    QStringList attachments;
    for (const SupportingDocument& document : invoice.supporting_documents) {
        attachments << joined({document.description.isEmpty() ? document.id : document.description,
                               document.filename, document.uri});
    }
    if (!attachments.isEmpty()) {
        paragraph(QStringLiteral("Anlagen: ") + attachments.join(QStringLiteral("; ")), styles.body);
    }
    spacer(0.5 * CM);
    blocks.push_back(std::make_unique<RuleBlock>(0.3, LIGHT_GREY));
    spacer(0.2 * CM);
    paragraph(closing_line, styles.small);
    if (!with_letterhead) {
        spacer(0.3 * CM);
        for (const QString& line : seller_footer(invoice)) {
            paragraph(line, styles.small);
        }
        // The seller's footer never opens a page on its own: everything from the totals' last
        // row down to it stays on one page.
        for (size_t index = totals_block; index + 1 < blocks.size(); ++index) {
            blocks[index]->set_keep_with_next(true);
        }
    }
    return blocks;
}

namespace {

// Each block is moved into the document, so the document owns them.
FlowDocument invoice_document(const Invoice& invoice, const FontPair& fonts, bool with_letterhead,
                              const QString& closing_line)
{
    FlowDocument document(QSizeF(PAGE_WIDTH, PAGE_HEIGHT),
                          QMarginsF(MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM));
    for (auto& block : _invoice_blocks(invoice, fonts, with_letterhead, closing_line)) {
        document.append(std::move(block));
    }
    return document;
}

}  // namespace

// Renders the invoice as a PDF of its own; throws LayoutError as FlowDocument::render does.
QByteArray _render_invoice(const Invoice& invoice, const FontPair& fonts, bool with_letterhead,
                           const QString& closing_line)
{
    return invoice_document(invoice, fonts, with_letterhead, closing_line).render();
}

// Appends the invoice's pages to `document` instead of making a new PDF.
void _render_invoice(QPDF& document, const Invoice& invoice, const FontPair& fonts, bool with_letterhead,
                     const QString& closing_line)
{
    invoice_document(invoice, fonts, with_letterhead, closing_line).render(document);
}

}  // namespace tabulon
