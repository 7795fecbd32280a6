/*
 * Writes the sample workbooks and the mapping texts that the excel reader tests share. Each
 * workbook function fills sheet "Rechnung" through XlsxBuilder, storing every computed cell as a
 * formula together with the value a spreadsheet program would have cached, so the saved file
 * carries values without any formula being evaluated; it then saves and returns the path. Each
 * mapping function returns YAML that points at the same cells, so a workbook and its mapping must
 * change together.
 */
#include "two_rate_workbook.h"

#include "xlsx_builder.h"

#include <QDate>
#include <QString>

#include <array>
#include <cmath>

namespace tabulon::test {

QString write_two_rate_workbook(const QString& path, bool typo_in_line_vat)
{
    // One invoice line; rate is a percentage, written as it stands into column G.
    struct Row {
        const char* description;
        double quantity;
        const char* unit;
        double price;
        double rate;
    };
    // Written to rows 20 to 25 in this order. Brot at 7 % is 10 × 5 = 50; the five 19 % lines are
    // 80 + 60 + 30 + 30 + 20 = 220.
    const std::array<Row, 6> rows{{
        {"Brot", 10, "Stk", 5, 7},
        {"Beratung", 2, "Std", 40, 19},
        {"Wartung", 1, "psch", 60, 19},
        {"Anfahrt", 1, "psch", 30, 19},
        {"Material", 5, "Stk", 6, 19},
        {"Entsorgung", 1, "psch", 20, 19},
    }};
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("A2", "Rechnung Nr.")
        .text("B2", "RE-2025-0108")
        .date("B3", QDate(2025, 9, 15))
        .text("B4", "Gasthaus Lindenhof")
        .text("A19", "Pos")
        .text("B19", "Beschreibung")
        .text("C19", "Menge")
        .text("D19", "Einheit")
        .text("E19", "Einzelpreis")
        .text("F19", "Gesamtpreis")
        .text("G19", "USt %")
        .text("H19", "USt");
    double net = 0;
    double vat = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Rows start at 20, under the header in row 19 and at the start_row of two_rate_mapping.
        const QByteArray r = QByteArray::number(static_cast<int>(20 + i));
        const double amount = row.quantity * row.price;
        // Unrounded, e.g. 80 × 19 / 100 = 15.2; the H cells keep these values, and only the total
        // is rounded.
        double line_vat = amount * row.rate / 100;
        const QByteArray vat_formula = "=F" + r + "*G" + r + "/100";
        book.number(("A" + r).constData(), static_cast<double>(i + 1))
            .text(("B" + r).constData(), row.description)
            .number(("C" + r).constData(), row.quantity)
            .text(("D" + r).constData(), row.unit)
            .number(("E" + r).constData(), row.price)
            .formula_number(("F" + r).constData(), ("=C" + r + "*E" + r).constData(), amount)
            .number(("G" + r).constData(), row.rate);
        // With the typo, the second line (Beratung, 15.20 VAT) gets 15.50 as a plain number
        // instead of the formula; F30 still sums column H, so the VAT total turns from 45.30 into
        // 45.60.
        if (typo_in_line_vat && i == 1) {
            line_vat += 0.30;
            book.number(("H" + r).constData(), line_vat);
        } else {
            book.formula_number(("H" + r).constData(), vat_formula.constData(), line_vat);
        }
        net += amount;
        vat += line_vat;
    }
    // What a spreadsheet program stores for ROUND(…; 2), not the sum's binary neighbour.
    vat = std::round(vat * 100) / 100;
    // F31 caches net plus the rounded VAT, as its formula adds F30: 270 + 45.30 = 315.30.
    book.text("E29", "Nettobetrag")
        .formula_number("F29", "=SUM(F20:F25)", net)
        .text("E30", "MwSt.")
        .formula_number("F30", "=ROUND(SUM(H20:H25),2)", vat)
        .text("E31", "Gesamtbetrag")
        .formula_number("F31", "=F29+F30", net + vat);
    return book.save();
}

QString two_rate_mapping()
{
    // Matches the cells written above; end_row 25 bounds the lines, and tax category S comes from
    // the mapping, not from a cell.
    return QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: B2
  invoice_date: B3
  buyer_name: B4
  net_total: F29
  vat_amount: F30
  gross_total: F31
line_items:
  start_row: 20
  end_row: 25
  columns: {position: A, description: B, quantity: C, unit: D, unit_price: E, line_total: F, vat_rate: G}
tax:
  category: S
)");
}

QString write_garden_workbook(const QString& path)
{
    XlsxBuilder book(path);
    // Labels sit in column A beside their values in B; the buyer name is merged over B6:D6, so its
    // value lies in B6, the cell the mapping names.
    book.sheet("Rechnung")
        .text("A2", "Rechnung Nr.:").text("B2", "GL-2025-031")
        .text("A3", "Datum:").date("B3", QDate(2025, 11, 10))
        .text("A4", "Zahlbar bis:").date("B4", QDate(2025, 11, 24))
        .text("A6", "Kunde:").merge("B6:D6", "Gasthaus Lindenhof GmbH")
        .text("B7", "Am Markt 3")
        .text("B8", "04109 Leipzig")
        .text("A19", "Pos").text("B19", "Leistung").text("C19", "Menge").text("D19", "Einheit")
        .text("E19", "Einzelpreis").text("F19", "Gesamt").text("G19", "USt %");
    book.number("A20", 1).text("B20", "Pflanzen (Stauden)").number("C20", 10).text("D20", "Stk").number("E20", 8)
        .formula_number("F20", "=C20*E20", 80).number("G20", 7);
    book.number("A21", 2).text("B21", "Rasen mähen").number("C21", 3).text("D21", "Std").number("E21", 45)
        .formula_number("F21", "=C21*E21", 135).number("G21", 19);
    book.number("A22", 3).text("B22", "Heckenschnitt").number("C22", 2).text("D22", "Std").number("E22", 50)
        .formula_number("F22", "=C22*E22", 100).number("G22", 19);
    // Cached as a spreadsheet would compute them: 80 × 0.07 = 5.60 and 235 × 0.19 = 44.65 give
    // 50.25, and 315 + 50.25 = 365.25.
    book.text("E29", "Netto").formula_number("F29", "=SUM(F20:F22)", 315)
        .text("E30", "USt").formula_number("F30", "=ROUND(F20*0.07+(F21+F22)*0.19,2)", 50.25)
        .text("E31", "Gesamt").formula_number("F31", "=F29+F30", 365.25);
    return book.save();
}

QString garden_mapping()
{
    // Unlike two_rate_mapping it has no end_row and no tax section; buyer_postcode_city names the
    // single cell B8 that holds "04109 Leipzig".
    return QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: B2
  invoice_date: B3
  due_date: B4
  buyer_name: B6
  buyer_street: B7
  buyer_postcode_city: B8
  net_total: F29
  vat_amount: F30
  gross_total: F31
line_items:
  start_row: 20
  columns:
    position: A
    description: B
    quantity: C
    unit: D
    unit_price: E
    line_total: F
    vat_rate: G
)");
}

}  // namespace tabulon::test
