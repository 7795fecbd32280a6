// LibreOffice itself, as installed here (libreoffice-calc-nogui); each conversion starts it once,
// so the prints are made once for the whole program and shared by the tests that look at them.
#include "page_source/libreoffice_export.h"
#include "page_source/page_source_error.h"
#include "page_source/pdfa_precheck.h"

#include "office_workbooks.h"
#include "pdf_fixtures.h"
#include "pdf_probe.h"
#include "temp_home.h"

#include "platform/qprocess_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace tabulon {
namespace {

using test::PdfProbe;

// Runs nothing, records the call and answers as told.
class RecordingRunner : public ProcessRunner
{
public:
    // Stores program, arguments and timeout for the test to inspect. It then either throws the
    // timeout error or answers exit code 0 with an error text and no PDF written, so
    // `LibreOfficeExport` must notice the missing output itself.
    ProcessResult run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) override
    {
        seen_program = program;
        seen_arguments = arguments;
        seen_timeout = timeout;
        if (fail) {
            throw ProcessError("Zeitüberschreitung: soffice lief länger als 120 s");
        }
        return {0, QString(), QStringLiteral("Error: source file could not be loaded")};
    }

    // When true, `run` throws `ProcessError` the way a timed-out process would.
    bool fail = false;
    QString seen_program;
    QStringList seen_arguments;
    std::chrono::milliseconds seen_timeout{0};
};

class LibreOfficePrint : public ::testing::Test
{
protected:
    // Each conversion starts LibreOffice, so the four prints are made once here and kept by name.
    // When soffice or pdftotext is missing it returns early, leaving `prints_` null, and `SetUp`
    // then skips every test before `prints_` is read.
    static void SetUpTestSuite()
    {
        soffice_ = find_soffice();
        if (soffice_.isEmpty() || !PdfProbe::available()) {
            return;
        }
        // The folder lives for the whole suite, because a test lists its files after all
        // conversions.
        folder_ = new QTemporaryDir(test::temp_home() + QStringLiteral("/arbeitsmappen-XXXXXX"));
        const QString folder = folder_->path();
        QProcessRunner runner;
        LibreOfficeExport export_(runner, soffice_);
        // One two-sheet workbook serves both the single-sheet print and the whole-workbook print,
        // so the two can be compared.
        const QString two_sheets = test::write_two_sheet_workbook(folder);
        prints_ = new std::map<std::string, QByteArray>{
            {"verbundene Zellen", export_.export_pdf(test::write_merged_cells_workbook(folder), std::nullopt)},
            {"Logo", export_.export_pdf(test::write_logo_workbook(folder), QStringLiteral("Rechnung"))},
            {"Blatt Rechnung", export_.export_pdf(two_sheets, QStringLiteral("Rechnung"))},
            {"ganze Arbeitsmappe", export_.export_pdf(two_sheets, std::nullopt)},
        };
    }
    // Deleting a null pointer does nothing, so teardown is also correct when setup returned early.
    static void TearDownTestSuite()
    {
        delete prints_;
        delete folder_;
    }
    void SetUp() override
    {
        if (soffice_.isEmpty()) {
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: libreoffice-calc-nogui";
        }
        if (!PdfProbe::available()) {
            GTEST_SKIP() << "pdftotext is not installed: poppler-utils";
        }
    }

    // `std::map::at` throws for an unknown key, so a misspelt print name fails the test instead of
    // yielding an empty print.
    static QString text(const char* print) { return PdfProbe(prints_->at(print)).text(); }

    // `static inline` lets the suite-level setup share these with every test; the pointers are
    // created in `SetUpTestSuite` and freed in `TearDownTestSuite`.
    static inline QString soffice_;
    static inline QTemporaryDir* folder_ = nullptr;
    static inline std::map<std::string, QByteArray>* prints_ = nullptr;
};

TEST_F(LibreOfficePrint, OneSheetIsPrintedAloneAndTheOthersNeverReachThePage)
{
    // The invoice sheet alone must show its number and total but nothing from the sheet holding
    // the purchase price; the whole-workbook print shows both.
    const QString sheet = text("Blatt Rechnung");
    EXPECT_TRUE(sheet.contains(u"Rechnung RE-2025-0077")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(u"2.335,90 €"));
    EXPECT_FALSE(sheet.contains(u"Einkaufspreis")) << sheet.toStdString();

    const QString whole = text("ganze Arbeitsmappe");
    EXPECT_TRUE(whole.contains(u"Einkaufspreis intern"));
    EXPECT_TRUE(whole.contains(u"Rechnung RE-2025-0077"));
}

TEST_F(LibreOfficePrint, MergedCellsAndTheLogoReachThePage)
{
    const QString merged = text("verbundene Zellen");
    for (const char* expected : {"Holzwerkstatt Sommer GmbH", "Lindenweg 4, 79098 Freiburg", "Zahlbetrag 2.335,90 €"}) {
        EXPECT_TRUE(merged.contains(QString::fromUtf8(expected))) << expected << "\n" << merged.toStdString();
    }
    test::ReadBack logo(prints_->at("Logo"));
    int images = 0;
    // Counts every stream whose `/Subtype` is `/Image` across the whole file, so the logo counts
    // wherever it is placed.
    for (QPDFObjectHandle object : logo.pdf().getAllObjects()) {
        images += object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image") ? 1 : 0;
    }
    EXPECT_GE(images, 1);
}

TEST_F(LibreOfficePrint, PrintsAreA4WithEmbeddedFontsAndFitForPdfa)
{
    // Every print must have no PDF/A obstacle and contain " yes yes " in each of its pdffonts
    // lines. Its first page must measure A4, 210 by 297 mm, which is about 595.3 by 841.9 points.
    for (const auto& [name, print] : *prints_) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pdfa_obstacle(print), std::nullopt);
        const QStringList fonts = PdfProbe(print).fonts();
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString& font : fonts) {
            EXPECT_TRUE(font.contains(QStringLiteral(" yes yes "))) << font.toStdString();
        }
        test::ReadBack back(print);
        QPDFObjectHandle box = back.pages().at(0).getKey("/MediaBox");
        EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), 595.3, 0.5);
        EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), 841.9, 0.5);
    }
}

// LibreOffice works on a copy: no lock file or anything else appears beside the user's workbook.
TEST_F(LibreOfficePrint, NothingAppearsBesideTheWorkbook)
{
    // Hidden files are listed too, so a lock file would show; the list must be exactly the files
    // the workbook helpers wrote.
    const QStringList files = QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(files, (QStringList{"logo.png", "logo.xlsx", "verbunden.xlsx", "zwei_blaetter.xlsx"}));
}

TEST(LibreOfficeExport, RunsWithAPrivateProfileAndAnArgumentListAndCleansUp)
{
    QTemporaryDir folder(test::temp_home() + QStringLiteral("/mappe-XXXXXX"));
    const QString workbook = test::write_two_sheet_workbook(folder.path());
    // Runs both failure paths. A timeout passes through as `ProcessError` unchanged, and exit code
    // 0 without a PDF becomes a `PageSourceError` quoting the exit code and the output.
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "time-out" : "no PDF written");
        RecordingRunner runner;
        runner.fail = fail;
        try {
            LibreOfficeExport(runner, QStringLiteral("/opt/lo/soffice")).export_pdf(workbook, QStringLiteral("Rechnung"));
            ADD_FAILURE() << "no error";
        } catch (const ProcessError& error) {
            EXPECT_TRUE(fail);
            EXPECT_STREQ(error.what(), "Zeitüberschreitung: soffice lief länger als 120 s");
        } catch (const PageSourceError& error) {
            EXPECT_FALSE(fail);
            EXPECT_STREQ(error.what(), "LibreOffice hat kein PDF erzeugt (Exit-Code 0): Error: source file could not be loaded");
        }
        EXPECT_EQ(runner.seen_program, QStringLiteral("/opt/lo/soffice"));
        EXPECT_EQ(runner.seen_timeout, LibreOfficeExport::CONVERT_TIMEOUT);
        // The eight arguments are: headless, no restore, a private profile URL, `--convert-to`
        // with the PDF filter and its version option, then `--outdir`, the output folder and the
        // input file.
        ASSERT_EQ(runner.seen_arguments.size(), 8);
        EXPECT_EQ(runner.seen_arguments.mid(0, 2), (QStringList{"--headless", "--norestore"}));
        const QString profile_prefix = QStringLiteral("-env:UserInstallation=");
        ASSERT_TRUE(runner.seen_arguments[2].startsWith(profile_prefix));
        // The profile is passed as a file URL. Its parent is the temporary work folder, which
        // holds the copied arbeitsmappe.xlsx and the pdf output folder, and which must differ from
        // the user's folder.
        const QString profile = QUrl(runner.seen_arguments[2].mid(profile_prefix.size())).toLocalFile();
        const QString work = QFileInfo(profile).absolutePath();
        EXPECT_NE(QDir(work), QDir(folder.path()));
        EXPECT_EQ(runner.seen_arguments[3], QStringLiteral("--convert-to"));
        EXPECT_EQ(runner.seen_arguments[4],
                  QStringLiteral(R"(pdf:calc_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"3"}})"));
        EXPECT_EQ(runner.seen_arguments.mid(5),
                  (QStringList{"--outdir", work + QStringLiteral("/pdf"), work + QStringLiteral("/arbeitsmappe.xlsx")}));
        // The work folder must be removed on both failure paths.
        EXPECT_FALSE(QFileInfo::exists(work)) << "temporary folder left behind";
    }
}

TEST(LibreOfficeExport, MissingSheetIsRefusedBeforeLibreOfficeStarts)
{
    QTemporaryDir folder(test::temp_home() + QStringLiteral("/mappe-XXXXXX"));
    const QString workbook = test::write_two_sheet_workbook(folder.path());
    RecordingRunner runner;
    try {
        // "Rechnung 2" is not a sheet of this workbook. The error names the sheet and the workbook
        // file, and it comes before the runner is used.
        LibreOfficeExport(runner, QStringLiteral("soffice")).export_pdf(workbook, QStringLiteral("Rechnung 2"));
        ADD_FAILURE() << "no error";
    } catch (const PageSourceError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Tabellenblatt „Rechnung 2“ nicht in der Arbeitsmappe zwei_blaetter.xlsx"));
    }
    // An empty program shows that `run` was never called.
    EXPECT_TRUE(runner.seen_program.isEmpty());
}

TEST(LibreOfficeExport, SofficeIsFoundOnThePathElseInItsInstallationFolder)
{
    QTemporaryDir folder(test::temp_home() + QStringLiteral("/programme-XXXXXX"));
    // An empty file with owner execute permission, which the search accepts as soffice.
    const auto make_program = [&](const QString& relative) {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString on_path = make_program(QStringLiteral("bin/soffice"));
    const QString installed = make_program(QStringLiteral("LibreOffice/program/soffice"));
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString empty = folder.filePath(QStringLiteral("leer"));
    QDir().mkpath(empty);
    const QString missing = folder.filePath(QStringLiteral("fehlt/soffice"));

    // `find_soffice` takes search folders first and full candidate paths second. A hit in a folder
    // wins, otherwise the first candidate that exists is used, otherwise the result is an empty
    // string.
    EXPECT_EQ(find_soffice({bin}, {installed}), on_path);
    EXPECT_EQ(find_soffice({empty}, {missing, installed}), installed);
    EXPECT_EQ(find_soffice({empty}, {missing}), QString());
}

}  // namespace
}  // namespace tabulon
