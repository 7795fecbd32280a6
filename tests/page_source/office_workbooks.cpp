/*
 * Builds the test workbooks declared in office_workbooks.h with libxlsxwriter. Each public writer
 * creates a workbook under a fixed file name in the folder, adds its own layout (merged cells, a
 * logo image or a second sheet), and calls write_invoice for the shared invoice block at a given
 * starting row. close then writes the file and returns its path, or throws.
 */
#include "office_workbooks.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QImage>

#include <stdexcept>
#include <string>

namespace tabulon::test {
namespace {

// first_row is zero-based; the block uses rows first_row to first_row + 5, leaving first_row + 2
// empty.
void write_invoice(lxw_workbook* workbook, lxw_worksheet* sheet, int first_row)
{
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // Numbers as a German Excel shows them with this format: "2.335,90 €".
    lxw_format* euro = workbook_add_format(workbook);
    // The euro sign is literal text in the number format; the separators follow the viewer's
    // locale.
    format_set_num_format(euro, "#,##0.00 \"€\"");
    lxw_format* bold_euro = workbook_add_format(workbook);
    format_set_num_format(bold_euro, "#,##0.00 \"€\"");
    format_set_bold(bold_euro);
    // Turns an offset within the block into a sheet row.
    const auto row = [first_row](int offset) { return static_cast<lxw_row_t>(first_row + offset); };
    worksheet_set_column(sheet, 0, 0, 30, nullptr);
    // Column A is wide enough for the item names; columns B to D hold the amounts.
    worksheet_set_column(sheet, 1, 3, 14, nullptr);
    // As invoice templates are set up: one page wide, however wide the columns.
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_set_paper(sheet, 9);
    worksheet_write_string(sheet, row(0), 0, "Rechnung RE-2025-0077", bold);
    worksheet_write_string(sheet, row(1), 0, "Bäckerei Krause OHG", nullptr);
    worksheet_write_string(sheet, row(3), 0, "Eichenholztisch, geölt", nullptr);
    worksheet_write_number(sheet, row(3), 3, 1963.87, euro);
    worksheet_write_string(sheet, row(4), 0, "USt 19 %", nullptr);
    worksheet_write_number(sheet, row(4), 3, 372.03, euro);
    worksheet_write_string(sheet, row(5), 0, "Zahlbetrag", bold);
    // Excel rows in formulas are one-based, so the zero-based rows first_row + 3 and first_row + 4
    // become first_row + 4 and first_row + 5. With first_row 4 the formula reads "=D8+D9". The
    // cached result 2335.90 equals 1963.87 + 372.03, for readers that do not recalculate.
    worksheet_write_formula_num(sheet, row(5), 3, ("=D" + std::to_string(first_row + 4) + "+D" + std::to_string(first_row + 5)).c_str(), bold_euro, 2335.90);
}

QString close(lxw_workbook* workbook, const QString& path)
{
    // The file is written only here; a failure is thrown with the path rather than leaving an
    // absent workbook to be found later.
    if (workbook_close(workbook) != LXW_NO_ERROR) {
        throw std::runtime_error("workbook not written: " + path.toStdString());
    }
    return path;
}

}  // namespace

QString write_merged_cells_workbook(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("verbunden.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    lxw_format* centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_bold(centred);
    // The heading spans A1:D1; the address block spans A2:B3.
    worksheet_merge_range(sheet, 0, 0, 0, 3, "Holzwerkstatt Sommer GmbH", centred);
    worksheet_merge_range(sheet, 1, 0, 2, 1, "Lindenweg 4, 79098 Freiburg", nullptr);
    // Starting at row 4 keeps the invoice below the merged address block.
    write_invoice(workbook, sheet, 4);
    // Zero-based row 11 lies below the invoice block, which ends at row 9.
    worksheet_merge_range(sheet, 11, 2, 11, 3, "Zahlbetrag 2.335,90 €", centred);
    return close(workbook, path);
}

QString write_logo_workbook(const QString& folder)
{
    const QString logo = QDir(folder).filePath(QStringLiteral("logo.png"));
    // A solid coloured 120 × 60 image is saved as PNG and then embedded.
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(0, 113, 227));
    if (!image.save(logo)) {
        throw std::runtime_error("logo not written");
    }
    const QString path = QDir(folder).filePath(QStringLiteral("logo.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    worksheet_insert_image(sheet, 0, 0, logo.toUtf8().constData());
    // The invoice starts at row 5, below the image anchored at A1.
    write_invoice(workbook, sheet, 5);
    return close(workbook, path);
}

QString write_two_sheet_workbook(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("zwei_blaetter.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    // The calculation sheet is added first, so it comes before the invoice.
    lxw_worksheet* calculation = workbook_add_worksheet(workbook, "Kalkulation");
    worksheet_set_column(calculation, 0, 0, 30, nullptr);
    worksheet_write_string(calculation, 0, 0, "Einkaufspreis intern", nullptr);
    worksheet_write_number(calculation, 0, 1, 812.5, nullptr);
    lxw_worksheet* invoice = workbook_add_worksheet(workbook, "Rechnung");
    // Here the invoice starts at the top of its sheet, so its formula reads "=D4+D5".
    write_invoice(workbook, invoice, 0);
    // Opened on the calculation, as its author left it.
    worksheet_activate(calculation);
    return close(workbook, path);
}

}  // namespace tabulon::test
