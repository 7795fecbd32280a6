#pragma once

#include "invoice_parser/invoice.h"
#include "page_layout/flow_block.h"
#include "page_layout/layout_fonts.h"

#include <QByteArray>

#include <memory>
#include <vector>

class QPDF;

namespace tabulon {

class TableBlock;

// Page geometry of the own invoice layout, in points. The deep top and bottom margins leave
// room for the head and foot of the company's letterhead that is laid behind the page.
inline constexpr qreal CM = 72.0 / 2.54;
inline constexpr qreal PAGE_WIDTH = 21.0 * CM;
inline constexpr qreal PAGE_HEIGHT = 29.7 * CM;
inline constexpr qreal MARGIN_TOP = 6.5 * CM;
inline constexpr qreal MARGIN_BOTTOM = 3.5 * CM;
inline constexpr qreal MARGIN_LEFT = 2.2 * CM;
inline constexpr qreal MARGIN_RIGHT = 1.5 * CM;

// The common look of the two meta tables: 9 pt, labels bold, 2 pt bottom padding.
void _meta_style(TableBlock& table, const FontPair& fonts);

// The line above the page's foot that says what the page is: on the invoices we write, that they
// were made by machine as an e-invoice.
inline constexpr char MACHINE_MADE_LINE[] = "Diese Rechnung wurde maschinell erstellt (ZUGFeRD 2.x / EN 16931).";

// The blocks of the invoice page, top to bottom. Without a letterhead (`with_letterhead` false)
// the page names the seller itself: a sender line above the buyer's address and a footer with
// address, tax identifiers, register entry, contact and bank, as every invoice must.
// `closing_line` stands above the foot.
std::vector<std::unique_ptr<FlowBlock>> _invoice_blocks(
    const Invoice& invoice, const FontPair& fonts, bool with_letterhead = true,
    const QString& closing_line = QString::fromUtf8(MACHINE_MADE_LINE));

// The invoice page(s) as PDF bytes, drawn with the given fonts. Throws LayoutError.
QByteArray _render_invoice(const Invoice& invoice, const FontPair& fonts, bool with_letterhead = true,
                           const QString& closing_line = QString::fromUtf8(MACHINE_MADE_LINE));

// The same pages appended to `document`, which is then saved by its owner together with what
// else it gets (attachment, metadata, letterhead). Throws LayoutError.
void _render_invoice(QPDF& document, const Invoice& invoice, const FontPair& fonts, bool with_letterhead = true,
                     const QString& closing_line = QString::fromUtf8(MACHINE_MADE_LINE));

}  // namespace tabulon
