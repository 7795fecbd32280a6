/*
 * Writes the files a test company needs: a config YAML made of a complete seller block plus output
 * and pdf sections, a mapping YAML, and an xlsx invoice laid out for fixed_cell_mapping. Paths
 * come from CompanyFiles' config_path, mapping_path, output_dir and archive_dir. Every write
 * failure throws std::runtime_error instead of being returned.
 */
#include "company_files.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <stdexcept>

namespace tabulon::test {

namespace {

void write_text(const QString& path, const QString& text)
{
    QFile file(path);
    // Fails on a failed open or on write returning -1; in both cases the exception carries the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

// YAML with a two-space indent under seller. The tax-representative test replaces the postcode,
// city, country_code and tax_id lines of this block as exact text, so their values and order must
// stay as they are.
QString complete_seller()
{
    return QStringLiteral(R"(seller:
  name: Holzwerkstatt Sommer GmbH
  street: Lindenstraße 12
  postcode: '04109'
  city: Leipzig
  country_code: DE
  tax_id: DE123456789
  contact_name: Martina Sommer
  contact_email: rechnung@holzwerkstatt-sommer.de
  contact_phone: 0341 4711230
  iban: DE89370400440532013000
  bic: COBADEFFXXX
  bank_name: Sparkasse Leipzig
)");
}

CompanyFiles::CompanyFiles() = default;

void CompanyFiles::write_config(const QString& pattern, const QString& formats, const QString& extra)
{
    // One QString::arg call with five strings fills %1 to %5 in order. The directories and the
    // pattern are written in single quotes, while formats and page_source are inserted bare, so
    // they must be valid YAML values on their own. extra is appended after the pdf section and can
    // add further top-level keys.
    write_text(config_path(), complete_seller() + QStringLiteral(R"(output:
  directory: '%1'
  archive_directory: '%2'
  filename_pattern: '%3'
  formats: %4
pdf:
  page_source: %5
)").arg(output_dir(), archive_dir(), pattern, formats, page_source)
                                  + extra);
}

void CompanyFiles::write_mapping(const QString& yaml)
{
    write_text(mapping_path(), yaml);
}

// Matches write_invoice_workbook: header fields in B1–B8, column headers in row 9, and items from
// row 10 in columns A to F.
QString fixed_cell_mapping()
{
    return QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: B1
  invoice_date: B2
  buyer_name: B3
  buyer_street: B4
  buyer_postcode: B5
  buyer_city: B6
  buyer_email: B7
  payment_terms: B8
line_items:
  start_row: 10
  columns:
    position: A
    description: B
    quantity: C
    unit: D
    unit_price: E
    line_total: F
)");
}

void write_invoice_workbook(const QString& path, const QString& buyer_email, const QString& invoice_number)
{
    // QFile::encodeName turns the path into the local file-system encoding that libxlsxwriter
    // expects.
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    // Without this number format, the date cell would show as a plain serial number in the sheet.
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");
    // libxlsxwriter counts rows and columns from zero, so (0, 1) is cell B1 and (9, 5) is F10.
    worksheet_write_string(sheet, 0, 1, invoice_number.toUtf8().constData(), nullptr);
    lxw_datetime invoice_date = {2025, 3, 14, 0, 0, 0.0};
    worksheet_write_datetime(sheet, 1, 1, &invoice_date, date);
    worksheet_write_string(sheet, 2, 1, "Bäckerei Krause OHG", nullptr);
    worksheet_write_string(sheet, 3, 1, "Hauptstraße 7", nullptr);
    worksheet_write_string(sheet, 4, 1, "01067", nullptr);
    worksheet_write_string(sheet, 5, 1, "Dresden", nullptr);
    // An empty buyer_email leaves B7 empty instead of writing an empty string.
    if (!buyer_email.isEmpty())
        worksheet_write_string(sheet, 6, 1, buyer_email.toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, 7, 1, "Zahlbar innerhalb von 14 Tagen ohne Abzug.", nullptr);
    // The header row is row 9, directly above start_row 10 of the mapping.
    const char* headers[] = {"Pos", "Beschreibung", "Menge", "Einheit", "Preis", "Gesamt"};
    for (lxw_col_t column = 0; column < 6; ++column)
        worksheet_write_string(sheet, 8, column, headers[column], nullptr);
    worksheet_write_number(sheet, 9, 0, 1, nullptr);
    worksheet_write_string(sheet, 9, 1, "Esstisch Eiche massiv", nullptr);
    worksheet_write_number(sheet, 9, 2, 1, nullptr);
    worksheet_write_string(sheet, 9, 3, "Stk", nullptr);
    worksheet_write_number(sheet, 9, 4, 1450, nullptr);
    // Each formula is stored with its result, 1 × 1450 = 1450 here and 2.5 × 58 = 145 below, so a
    // reader that only takes stored values sees the totals without evaluating the formulas.
    worksheet_write_formula_num(sheet, 9, 5, "=C10*E10", nullptr, 1450);
    worksheet_write_number(sheet, 10, 0, 2, nullptr);
    worksheet_write_string(sheet, 10, 1, "Montage", nullptr);
    worksheet_write_number(sheet, 10, 2, 2.5, nullptr);
    worksheet_write_string(sheet, 10, 3, "Std", nullptr);
    worksheet_write_number(sheet, 10, 4, 58, nullptr);
    worksheet_write_formula_num(sheet, 10, 5, "=C11*E11", nullptr, 145);
    // The file is written only on close, so write errors surface here.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace tabulon::test
