// The example of the README must stay what its generator writes, and must convert cleanly.
#include "einvoice_reader/einvoice_reader.h"
#include "excel_reader/excel_reader.h"
#include "pipeline/tabulon_pipeline.h"
#include "read_back.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString EXAMPLES = QStringLiteral(TABULON_SOURCE_DIR "/examples");

}  // namespace

TEST(Example, CommittedWorkbookIsWhatTheGeneratorWrites)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("neu.xlsx"));
    ASSERT_EQ(QProcess::execute(QStringLiteral(MAKE_EXAMPLE_WORKBOOK_PATH), {fresh}), 0);
    EXPECT_EQ(read_all(fresh), read_all(EXAMPLES + QStringLiteral("/Rechnung_RE-2025-0042.xlsx")))
        << "examples/Rechnung_RE-2025-0042.xlsx is stale: regenerate it with make_example_workbook";
}

TEST(Example, ConvertsWithoutNotes)
{
    QTemporaryDir dir;
    QString config = QString::fromUtf8(read_all(EXAMPLES + QStringLiteral("/company/config.yaml")));
    config.replace(QStringLiteral("archive_directory: ../../out/Archiv"), QStringLiteral("archive_directory: '%1/Archiv'").arg(dir.path()));
    config.replace(QStringLiteral("directory: ../../out\n"), QStringLiteral("directory: '%1/out'\n").arg(dir.path()));
    QFile file(dir.filePath(QStringLiteral("config.yaml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config.toUtf8());
    file.close();

    tabulon::TabulonPipeline pipeline(file.fileName(), EXAMPLES + QStringLiteral("/company/excel_mapping.yaml"));
    const tabulon::PipelineResult result = pipeline.process(EXAMPLES + QStringLiteral("/Rechnung_RE-2025-0042.xlsx"));
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_EQ(result.warnings, QStringList());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name),
              (QStringList{"RE_RE-2025-0042_Bäckerei_Krause_OHG.pdf", "RE_RE-2025-0042_Bäckerei_Krause_OHG.xml"}));
    const QByteArray xml = read_all(*result.xml_path);
    EXPECT_TRUE(xml.contains("<cbc:PayableAmount currencyID=\"EUR\">4143.34</cbc:PayableAmount>")) << xml.toStdString();

    // Both files read back into the invoice the workbook gives.
    const tabulon::ExcelReader reader(tabulon::ExcelMapping::load(EXAMPLES + QStringLiteral("/company/excel_mapping.yaml")),
                                      tabulon::CompanyConfig::load(file.fileName()).seller);
    const tabulon::Invoice written = reader.read(EXAMPLES + QStringLiteral("/Rechnung_RE-2025-0042.xlsx"));
    for (const auto& [path, syntax] : {std::pair{*result.xml_path, tabulon::test::WrittenAs::Ubl},
                                       std::pair{*result.pdf_path, tabulon::test::WrittenAs::Cii}}) {
        const tabulon::ReceivedInvoice read = tabulon::EInvoiceReader::read_file(path);
        const QStringList differences = tabulon::test::read_back_differences(written, read.invoice, syntax);
        EXPECT_TRUE(differences.isEmpty()) << path.toStdString() << "\n" << differences.join(u'\n').toStdString();
        EXPECT_EQ(read.unheld, QStringList());
    }
}
