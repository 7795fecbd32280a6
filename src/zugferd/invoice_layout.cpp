/*
 * Builds the printed invoice as a vertical list of flow blocks and renders it to PDF bytes.
 * _invoice_blocks fixes the order: buyer address, a two-column meta table, the title and rule, the
 * item table, the totals table, the payment lines and the footer. Looks come from make_styles and
 * from TableBlock::style calls; a later call overrides fields set by an earlier one, so the broad
 * base style is always applied first. fonts.first serves as the regular face and fonts.second as
 * the bold face throughout.
 */
#include "zugferd/invoice_layout.h"

#include "zugferd/flow_document.h"
#include "zugferd/german_format.h"
#include "zugferd/paragraph_block.h"
#include "zugferd/rule_block.h"
#include "zugferd/spacer_block.h"
#include "zugferd/table_block.h"

#include <QColor>
#include <QPen>

namespace tabulon {
namespace {

const QColor DARK_NAVY(0x1a, 0x1a, 0x2e);
const QColor PALE_BLUE_GREY(0xf0, 0xf4, 0xf8);
const QColor GREY(0x80, 0x80, 0x80);
const QColor LIGHT_GREY(0xd3, 0xd3, 0xd3);

const QString DASH = QStringLiteral("\u2014");

struct Styles {
    ParagraphStyle h1;
    ParagraphStyle body;
    ParagraphStyle small;
    ParagraphStyle addr;
};

// Body text is 9 pt on a 13 pt pitch. The address style copies body and only adds a 0.5 cm indent,
// so any change to body carries over to the address lines.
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

    styles.addr = styles.body;
    styles.addr.left_indent = 0.5 * CM;
    return styles;
}

TableCell text_cell(const QString& text)
{
    TableCell cell;
    cell.text = text;
    return cell;
}

TableBlock::Row text_row(const QStringList& texts)
{
    TableBlock::Row row;
    for (const QString& text : texts) {
        row << text_cell(text);
    }
    return row;
}

// Empty fields print as an em dash, the same mark _fmtd gives a missing date, so gaps look alike
// in the meta table.
QString or_dash(const QString& text)
{
    return text.isEmpty() ? DASH : text;
}

// Builds two small label/value tables, three rows on the left and two on the right. They are
// nested as the two cells of one outer row 17.4 cm wide (8.7 cm each), and the outer table wraps
// and draws them inside its cells.
std::unique_ptr<TableBlock> meta_block(const Invoice& invoice, const FontPair& fonts)
{
    auto left = std::make_shared<TableBlock>(
        QList<qreal>{4.0 * CM, 5.0 * CM},
        QList<TableBlock::Row>{
            text_row({QStringLiteral("Rechnungsnummer:"), or_dash(invoice.invoice_number)}),
            text_row({QStringLiteral("Rechnungsdatum:"), _fmtd(invoice.invoice_date)}),
            text_row({QStringLiteral("Fälligkeitsdatum:"), _fmtd(invoice.due_date)}),
        });
    _meta_style(*left, fonts);

    auto right = std::make_shared<TableBlock>(
        QList<qreal>{3.5 * CM, 5.0 * CM},
        QList<TableBlock::Row>{
            text_row({QStringLiteral("Lieferdatum:"), _fmtd(invoice.delivery_date)}),
            text_row({QStringLiteral("Bestellreferenz:"), or_dash(invoice.order_reference)}),
        });
    _meta_style(*right, fonts);

    TableCell left_cell;
    left_cell.block = left;
    TableCell right_cell;
    right_cell.block = right;
    auto outer = std::make_unique<TableBlock>(QList<qreal>{8.7 * CM, 8.7 * CM},
                                              QList<TableBlock::Row>{{left_cell, right_cell}});
    // Outer cells lose their side padding, so each inner table starts flush with its half. They
    // are top-aligned, so both inner tables start at the same height although the right one has a
    // row less.
    outer->style(0, 0, -1, -1, [](TableCell& cell) {
        cell.vertical_alignment = Qt::AlignTop;
        cell.left_padding = 0;
        cell.right_padding = 0;
    });
    return outer;
}

std::unique_ptr<TableBlock> item_table(const Invoice& invoice, const FontPair& fonts)
{
    QList<TableBlock::Row> rows{text_row({QStringLiteral("Pos"), QStringLiteral("Art.-Nr."),
                                          QStringLiteral("Beschreibung"), QStringLiteral("Menge"),
                                          QStringLiteral("Einheit"), QStringLiteral("EP EUR"),
                                          QStringLiteral("GP EUR")})};
    for (const LineItem& item : invoice.line_items) {
        rows << text_row({QString::number(item.position), or_dash(item.article_id), item.description,
                          _fmtq(item.quantity), item.unit, _fmtq(item.unit_price), _fmtn(item.line_total)});
    }
    auto table = std::make_unique<TableBlock>(
        QList<qreal>{1.0 * CM, 2.2 * CM, 6.5 * CM, 1.5 * CM, 1.5 * CM, 2.2 * CM, 2.3 * CM}, std::move(rows));

    const QFont normal = layout_font(fonts.first, 8);
    const QFont bold = layout_font(fonts.second, 8);
    // Styles go from broad to narrow: font and padding for all cells, then the header row, then
    // the striping, then right alignment.
    table->style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.top_padding = 4;
        cell.bottom_padding = 4;
    });
    table->style(0, 0, -1, 0, [&bold](TableCell& cell) {
        cell.font = bold;
        cell.text_color = Qt::white;
        cell.background = DARK_NAVY;
        cell.alignment = Qt::AlignLeft;
    });
    // Data rows alternate white and pale blue-grey, starting with white at row 1. Row 0 keeps its
    // navy header background.
    for (int row = 1; row < table->row_count(); ++row) {
        const QColor background = row % 2 == 1 ? QColor(Qt::white) : PALE_BLUE_GREY;
        table->style(0, row, -1, row, [&background](TableCell& cell) { cell.background = background; });
    }
    // Columns 3 to 6 (Menge through GP EUR) of every data row are right-aligned. The header row
    // stays left-aligned.
    table->style(3, 1, -1, -1, [](TableCell& cell) { cell.alignment = Qt::AlignRight; });
    table->set_grid(QPen(LIGHT_GREY, 0.3));
    return table;
}

// A 7 cm label/amount block is placed at the right edge of the frame. With a VAT rate of 19 its
// label reads "MwSt. 19 %:", and each amount is German-formatted with " EUR" appended, e.g.
// "1.234,50 EUR".
std::unique_ptr<TableBlock> totals_table(const Invoice& invoice, const FontPair& fonts)
{
    const QString eur = QStringLiteral(" EUR");
    auto table = std::make_unique<TableBlock>(
        QList<qreal>{4.0 * CM, 3.0 * CM},
        QList<TableBlock::Row>{
            text_row({QStringLiteral("Nettobetrag:"), _fmtn(invoice.net_total) + eur}),
            text_row({QStringLiteral("MwSt. %1 %:").arg(_fmt_rate(invoice.vat_rate)), _fmtn(invoice.vat_amount) + eur}),
            // Recomputed on purpose: the printed sum must agree with the two lines above it.
            text_row({QStringLiteral("Gesamtbetrag:"), _fmtn(invoice.net_total + invoice.vat_amount) + eur}),
        });
    const QFont normal = layout_font(fonts.first, 9);
    const QFont bold = layout_font(fonts.second, 9);
    table->style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.bottom_padding = 3;
    });
    // Only the gross total row is bold, and set_line_above puts a black rule between it and the
    // VAT row.
    table->style(0, 2, -1, 2, [&bold](TableCell& cell) { cell.font = bold; });
    // Only column 1, the amounts, is right-aligned. Every amount has two places, so their decimal
    // commas line up.
    table->style(1, 0, 1, -1, [](TableCell& cell) { cell.alignment = Qt::AlignRight; });
    table->set_line_above(2, QPen(QColor(Qt::black), 1.0, Qt::SolidLine, Qt::FlatCap));
    table->set_alignment(Qt::AlignRight);
    return table;
}

}  // namespace

// Used for both halves of the meta block: labels in column 0 bold, values normal, with 2 points
// below each row.
void _meta_style(TableBlock& table, const FontPair& fonts)
{
    const QFont normal = layout_font(fonts.first, 9);
    const QFont bold = layout_font(fonts.second, 9);
    table.style(0, 0, -1, -1, [&normal](TableCell& cell) {
        cell.font = normal;
        cell.bottom_padding = 2;
    });
    table.style(0, 0, 0, -1, [&bold](TableCell& cell) { cell.font = bold; });
}

std::vector<std::unique_ptr<FlowBlock>> _invoice_blocks(const Invoice& invoice, const FontPair& fonts)
{
    const Styles styles = make_styles(fonts);
    std::vector<std::unique_ptr<FlowBlock>> blocks;
    const auto paragraph = [&blocks](const QString& text, const ParagraphStyle& style) {
        blocks.push_back(std::make_unique<ParagraphBlock>(text, style));
    };
    const auto spacer = [&blocks](qreal height) { blocks.push_back(std::make_unique<SpacerBlock>(height)); };

    spacer(0.2 * CM);
    // Postcode and city share one line. Trimming drops the joining space when either is empty, and
    // the empty result is skipped when both are.
    const QString place = (invoice.buyer.postcode + u' ' + invoice.buyer.city).trimmed();
    for (const QString& line : {invoice.buyer.name, invoice.buyer.street, place}) {
        if (!line.isEmpty()) {
            paragraph(line, styles.addr);
        }
    }
    spacer(1.6 * CM);
    blocks.push_back(meta_block(invoice, fonts));
    spacer(1.5 * CM);
    paragraph(QStringLiteral("RECHNUNG"), styles.h1);
    blocks.push_back(std::make_unique<RuleBlock>(0.8, DARK_NAVY));
    spacer(0.3 * CM);
    // Without line items, a placeholder sentence replaces the table, so no lone header row is
    // printed; the totals still follow.
    if (invoice.line_items.isEmpty()) {
        paragraph(QStringLiteral("(Keine Einzelpositionen)"), styles.body);
    } else {
        blocks.push_back(item_table(invoice, fonts));
    }
    spacer(0.5 * CM);
    blocks.push_back(totals_table(invoice, fonts));
    spacer(0.5 * CM);
    if (!invoice.payment_terms.isEmpty()) {
        paragraph(QStringLiteral("Zahlungsbedingungen: ") + invoice.payment_terms, styles.body);
    }
    if (!invoice.iban.isEmpty()) {
        QString bank = QStringLiteral("IBAN: ") + invoice.iban;
        // A BIC only ever appears beside an IBAN; a BIC alone prints nothing.
        if (!invoice.bic.isEmpty()) {
            bank += QStringLiteral("  |  BIC: ") + invoice.bic;
        }
        paragraph(bank, styles.body);
    }
    paragraph(QStringLiteral("Bitte geben Sie bei der Überweisung die Rechnungsnummer an."), styles.body);
    spacer(0.5 * CM);
    blocks.push_back(std::make_unique<RuleBlock>(0.3, LIGHT_GREY));
    spacer(0.2 * CM);
    paragraph(QStringLiteral("Diese Rechnung wurde maschinell erstellt (ZUGFeRD 2.x / EN 16931)."), styles.small);
    return blocks;
}

// The document takes each block in the order _invoice_blocks built them, on the page size and
// margins given by the constants; render returns the bytes.
QByteArray _render_invoice(const Invoice& invoice, const FontPair& fonts)
{
    FlowDocument document(QSizeF(PAGE_WIDTH, PAGE_HEIGHT),
                          QMarginsF(MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM));
    for (auto& block : _invoice_blocks(invoice, fonts)) {
        document.append(std::move(block));
    }
    return document.render();
}

}  // namespace tabulon
