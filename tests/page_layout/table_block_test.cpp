#include "page_layout/flow_document.h"
#include "page_layout/layout_fonts.h"
#include "page_layout/table_block.h"

#include "pdf_probe.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::PdfProbe;

// Small pages, so that a table of a few hundred rows is split many times; rows of one and of
// two lines, so that the pieces differ in how many rows they hold.
TEST(TableBlock, SplitOverManyPagesDrawsEveryRowOnceInOrder)
{
    if (!PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) not installed";
    }
    constexpr int ROWS = 240;
    QList<TableBlock::Row> rows;
    for (int i = 1; i <= ROWS; ++i) {
        TableCell cell;
        cell.text = i % 7 == 0 ? QStringLiteral("Zeile%1\nzweite").arg(i) : QStringLiteral("Zeile%1").arg(i);
        cell.font = layout_font(_register_fonts().first, 8);
        rows << TableBlock::Row{cell};
    }
    auto table = std::make_unique<TableBlock>(QList<qreal>{200}, std::move(rows));
    table->set_grid(LinePen{BLACK, 0.3});

    FlowDocument document(QSizeF(300, 300), QMarginsF(20, 20, 20, 20));
    document.append(std::move(table));
    const QByteArray pdf = document.render();
    ASSERT_GT(document.page_count(), 10);

    const PdfProbe probe(pdf);
    QString all;
    for (int page = 1; page <= document.page_count(); ++page) {
        const QString text = probe.text(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Zeile"))) << "page " << page << " is empty";
        all += text;
    }
    qsizetype from = 0;
    for (int i = 1; i <= ROWS; ++i) {
        const QString word = QStringLiteral("Zeile%1\n").arg(i);
        EXPECT_EQ(all.count(word), 1) << i;
        const qsizetype at = all.indexOf(word, from);
        ASSERT_GE(at, 0) << "row " << i << " missing or out of order";
        from = at + word.size();
    }
}

// A text on every row is measured once for the rows that hold it at a time and given back as
// their pages are drawn; no row may lose it to another row's page.
TEST(TableBlock, TextSharedByRowsOnManyPagesIsOnEveryRow)
{
    if (!PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) not installed";
    }
    constexpr int ROWS = 120;
    const LayoutFont font = layout_font(_register_fonts().first, 8);
    QList<TableBlock::Row> rows;
    for (int i = 1; i <= ROWS; ++i) {
        TableCell number;
        number.text = QString::number(i);
        number.font = font;
        TableCell unit = number;
        unit.text = QStringLiteral("Stk");
        rows << TableBlock::Row{number, unit};
    }
    FlowDocument document(QSizeF(300, 300), QMarginsF(20, 20, 20, 20));
    document.append(std::make_unique<TableBlock>(QList<qreal>{100, 100}, std::move(rows)));
    const QByteArray pdf = document.render();
    ASSERT_GT(document.page_count(), 5);

    const PdfProbe probe(pdf);
    QString all;
    for (int page = 1; page <= document.page_count(); ++page) {
        all += probe.text(page);
    }
    EXPECT_EQ(all.count(QStringLiteral("Stk")), ROWS);
    for (int i = 1; i <= ROWS; ++i) {
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("(^|\\s)%1\\s+Stk\\s").arg(i)))) << i;
    }
}

}  // namespace
}  // namespace tabulon
