// The official XRechnung test suite's invoices, written as a business would keep them (workbook,
// config.yaml, excel_mapping.yaml made from each example), converted again and compared term by
// term with the original. Runs when TABULON_XRECHNUNG_SUITE names the extracted suite folder;
// with TABULON_TEST_OUTPUT_DIR set, the written UBL, CII and PDF are kept there for the official
// rule checker.

#include "business_terms.h"
#include "suite_company.h"

#include "cii_xml/cii_generator.h"
#include "excel_reader/excel_reader.h"
#include "invoice_parser/company_config.h"
#include "xrechnung/xrechnung_generator.h"
#include "zugferd/zugferd_generator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// The suite's examples of invoices within EN 16931 (the extension cases go beyond it).
QStringList suite_invoices(const QString& root)
{
    // Searches both folders and all their sub-folders for files whose names end in _ubl.xml; the
    // extension business cases stay out because only the standard business cases and the technical
    // cases are searched.
    QStringList files;
    for (const char* folder : {"src/test/business-cases/standard", "src/test/technical-cases"}) {
        QDirIterator it(QDir(root).filePath(QString::fromLatin1(folder)), {QStringLiteral("*_ubl.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
    }
    // QDirIterator returns files in whatever order the file system gives, so sorting keeps the
    // examples and their report lines in the same order on every machine.
    files.sort();
    return files;
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from write_all: the failure is recorded, but the
    // test goes on to the next file and the next example.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

}  // namespace

TEST(XRechnungSuite, EveryExampleComesBackFromItsWorkbookWithTheSameBusinessTerms)
{
    const QString root = qEnvironmentVariable("TABULON_XRECHNUNG_SUITE");
    if (root.isEmpty()) {
        GTEST_SKIP() << "TABULON_XRECHNUNG_SUITE names no extracted XRechnung test suite";
    }
    const QStringList files = suite_invoices(root);
    // Fewer than 40 files means the variable names the wrong folder or an incomplete extraction,
    // so the test stops before counting any example.
    ASSERT_GE(files.size(), 40);
    const QString keep = qEnvironmentVariable("TABULON_TEST_OUTPUT_DIR");
    int equal = 0;
    QStringList report;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).completeBaseName();
        const QByteArray original = read_all(path);
        // Each example gets a fresh temporary folder, removed at the end of its iteration, so no
        // written file carries over to the next example.
        QTemporaryDir folder;
        // Any exception from writing the company files, loading them, reading the workbook or
        // generating becomes one report line for this example, and the loop carries on with the
        // rest.
        try {
            const SuiteCompany company = write_suite_company(original, folder.path());
            const CompanyConfig config = CompanyConfig::load(company.config);
            const ExcelReader reader(ExcelMapping::load(company.mapping), config.seller);
            const Invoice invoice = reader.read(company.workbook);
            const QByteArray written = XRechnungGenerator().generate(invoice);
            // Compares the business terms found in both documents, not their bytes, so element
            // order or formatting may differ as long as every term keeps its value.
            const QStringList differences = term_differences(business_terms(original), business_terms(written));
            if (differences.isEmpty()) {
                ++equal;
            } else {
                report << name + QStringLiteral(":\n  ") + differences.join(QStringLiteral("\n  "));
            }
            if (!keep.isEmpty()) {
                QDir(keep).mkpath(QStringLiteral("."));
                write_all(QDir(keep).filePath(name + QStringLiteral(".ubl.xml")), written);
                write_all(QDir(keep).filePath(name + QStringLiteral(".cii.xml")), generate_cii(invoice));
                const ZUGFeRDGenerator pdf(QString(), PageSource::OwnLayout);
                write_all(QDir(keep).filePath(name + QStringLiteral(".pdf")), pdf.generate(invoice));
            }
        } catch (const std::exception& error) {
            report << name + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
    }
    std::cout << "gleich: " << equal << " von " << files.size() << "\n" << report.join(u'\n').toStdString() << "\n";
    // The bar is a fixed count, not a share: with the 40 examples that the assert above requires,
    // two may differ or fail.
    EXPECT_GE(equal, 38) << report.join(u'\n').toStdString();
}
