#pragma once

#include <QString>

namespace tabulon::test {

// Workbooks as people lay out invoices, written with libxlsxwriter into `folder`; each returns
// its path. Every one shows the invoice number "RE-2025-0077" and the amount due "2.335,90 €", a
// formula over two numbers in the format "#,##0.00 €".

// The heading and the address block in merged cells, the amount in a merged pair of cells.
QString write_merged_cells_workbook(const QString& folder);

// A coloured logo image above the invoice.
QString write_logo_workbook(const QString& folder);

// Sheet "Kalkulation" with purchase prices ("Einkaufspreis intern") first, the invoice on sheet
// "Rechnung" second.
QString write_two_sheet_workbook(const QString& folder);

}  // namespace tabulon::test
