// The copy that an office program prints: only the invoice's sheet shows, and nothing else of
// the workbook is lost on the way.

#include "page_source/single_sheet_copy.h"
#include "workbook/workbook.h"
#include "workbook/zip_package.h"

#include "temp_home.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

// A workbook with a calculation sheet first and `rows` invoice lines of distinct texts on sheet
// "Rechnung": large enough that its zip spans several of libzip's buffer fragments.
QString write_workbook(const QString& folder, int rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("gross.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* calculation = workbook_add_worksheet(workbook, "Kalkulation");
    worksheet_write_string(calculation, 0, 0, "Einkaufspreis intern", nullptr);
    lxw_worksheet* invoice = workbook_add_worksheet(workbook, "Rechnung");
    for (int row = 0; row < rows; ++row) {
        const std::string text = "Position " + std::to_string(row) + " – Holzpflegeöl " + std::to_string(row * 7919 % 104729);
        worksheet_write_string(invoice, static_cast<lxw_row_t>(row), 0, text.c_str(), nullptr);
        worksheet_write_number(invoice, static_cast<lxw_row_t>(row), 1, row * 1.25, nullptr);
    }
    worksheet_activate(calculation);
    EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    return path;
}

TEST(SingleSheetCopy, KeepsEveryCellOfALargeWorkbookAndShowsOnlyTheInvoiceSheet)
{
    QTemporaryDir folder(test::temp_home() + QStringLiteral("/kopie-XXXXXX"));
    for (const int rows : {3, 20000}) {
        SCOPED_TRACE(rows);
        const QString original = write_workbook(folder.path(), rows);
        const QString copy = folder.filePath(QStringLiteral("kopie.xlsx"));
        write_single_sheet_copy(original, QStringLiteral("Rechnung"), copy);

        const Workbook workbook(copy);
        EXPECT_EQ(workbook.sheet_names(), (QStringList{"Kalkulation", "Rechnung"}));
        EXPECT_EQ(workbook.active_sheet_index(), 1);
        const Worksheet& invoice = workbook.sheet(1);
        const int last = rows - 1;
        EXPECT_EQ(invoice.cell(rows, 1).as_text(),
                  QStringLiteral("Position %1 – Holzpflegeöl %2").arg(last).arg(last * 7919 % 104729));

        const ZipPackage package(copy);
        std::string part;
        char buffer[4096];
        const auto entry = package.open("xl/workbook.xml");
        for (std::size_t got = 0; (got = entry->read(buffer, sizeof buffer)) > 0;) {
            part.append(buffer, got);
        }
        EXPECT_NE(part.find("state=\"hidden\""), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tabulon
