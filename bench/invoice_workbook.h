#pragma once
// The 10,000-line invoice workbook the reading benchmarks share: header fields in column B with
// workbook names, the lines from row 11 on in the table "Positionen" (line totals as formulas
// with their cached results).

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <string>

namespace tabulon::bench {

constexpr int INVOICE_LINES = 10'000;

// Writes the workbook into `dir`. With BENCH_WORKBOOK_SAVE_AS set, it is also copied there, so
// that other readers can be timed on the same file.
inline QString make_invoice_workbook(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rechnung_10000.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    lxw_format* date_format = workbook_add_format(workbook);
    format_set_num_format(date_format, "dd.mm.yyyy");
    worksheet_write_string(sheet, 0, 1, "R-2024-0815", nullptr);
    worksheet_write_number(sheet, 1, 1, 45306, date_format);
    worksheet_write_string(sheet, 2, 1, "Muster GmbH", nullptr);
    worksheet_write_string(sheet, 3, 1, "10115 Berlin", nullptr);
    worksheet_write_number(sheet, 4, 1, 0.19, nullptr);
    workbook_define_name(workbook, "Rechnungsnummer", "=Rechnung!$B$1");
    workbook_define_name(workbook, "Rechnungsdatum", "=Rechnung!$B$2");
    workbook_define_name(workbook, "Kunde", "=Rechnung!$B$3");
    workbook_define_name(workbook, "PlzOrt", "=Rechnung!$B$4");
    workbook_define_name(workbook, "Steuersatz", "=Rechnung!$B$5");
    const char* headers[] = {"Pos", "Artikel", "Beschreibung", "Menge", "Einheit", "Preis", "Summe"};
    for (int c = 0; c < 7; ++c) {
        worksheet_write_string(sheet, 9, static_cast<lxw_col_t>(c), headers[c], nullptr);
    }
    for (int i = 0; i < INVOICE_LINES; ++i) {
        const auto row = static_cast<lxw_row_t>(10 + i);
        const std::string text = "Beratungsleistung Nummer " + std::to_string(i);
        const std::string article = "ART-" + std::to_string(i % 500);
        worksheet_write_number(sheet, row, 0, i + 1, nullptr);
        worksheet_write_string(sheet, row, 1, article.c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, text.c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, i % 7 + 1, nullptr);
        worksheet_write_string(sheet, row, 4, "Stk", nullptr);
        worksheet_write_number(sheet, row, 5, 9.99 + i % 13, nullptr);
        const std::string formula = "=D" + std::to_string(row + 1) + "*F" + std::to_string(row + 1);
        worksheet_write_formula_num(sheet, row, 6, formula.c_str(), nullptr, (i % 7 + 1) * (9.99 + i % 13));
    }
    lxw_table_options options = {};
    options.name = const_cast<char*>("Positionen");
    worksheet_add_table(sheet, 9, 0, static_cast<lxw_row_t>(9 + INVOICE_LINES), 6, &options);
    workbook_close(workbook);
    const QString copy = qEnvironmentVariable("BENCH_WORKBOOK_SAVE_AS");
    if (!copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return path;
}

// The peak resident memory of this process so far, in MB.
inline double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace tabulon::bench
