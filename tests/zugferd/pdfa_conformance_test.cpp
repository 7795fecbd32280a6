// Every PDF we hand out is a PDF/A-3b by the letter, whatever its pages come from: the own layout,
// the own layout on a letterhead, or an office program's print. The file structure is checked
// here with qpdf, so it is guarded everywhere; PDFBox Preflight (the workplace's check-pdfa)
// checks the whole file where Java is installed.

#include "page_source/libreoffice_export.h"
#include "platform/qprocess_runner.h"
#include "zugferd/facturx_attachment.h"
#include "zugferd/zugferd_generator.h"

#include "invoice_fixtures.h"
#include "office_workbooks.h"
#include "pdf_fixtures.h"
#include "temp_home.h"

#include <qpdf/QPDFXRefEntry.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulon {
namespace {

using test::ReadBack;

struct Written {
    const char* name;
    QByteArray pdf;
};

struct Print {
    const char* name;
    QByteArray pdf;
};

// LibreOffice's real prints of workbooks laid out as people lay out invoices (merged cells, a
// logo, a second sheet that must not show), made once for the whole test program: each costs a
// start of LibreOffice. None where LibreOffice is not installed.
const std::vector<Print>& libreoffice_prints()
{
    static const std::vector<Print> prints = [] {
        std::vector<Print> made;
        const QString soffice = find_soffice();
        if (soffice.isEmpty()) {
            return made;
        }
        static QTemporaryDir folder(test::temp_home() + QStringLiteral("/libreoffice-XXXXXX"));
        QProcessRunner runner;
        LibreOfficeExport libreoffice(runner, soffice);
        made.push_back({"libreoffice-verbundene-zellen",
                        libreoffice.export_pdf(test::write_merged_cells_workbook(folder.path()), std::nullopt)});
        made.push_back({"libreoffice-logo", libreoffice.export_pdf(test::write_logo_workbook(folder.path()), std::nullopt)});
        made.push_back({"libreoffice-zweites-blatt", libreoffice.export_pdf(test::write_two_sheet_workbook(folder.path()),
                                                                            QStringLiteral("Rechnung"))});
        return made;
    }();
    return prints;
}

// Where a stream of `pdf` is framed otherwise than ISO 19005 demands: after `stream` one EOL
// (CR LF or LF), then exactly /Length bytes of data, then an EOL (CR LF, LF or CR) and
// `endstream`. One line per stream that breaks it.
std::vector<std::string> stream_framing_faults(const QByteArray& pdf)
{
    ReadBack back(pdf);
    std::vector<std::string> faults;
    for (const auto& [id, entry] : back.pdf().getXRefTable()) {
        if (entry.getType() != 1) {
            continue;  // an object inside an object stream is never a stream itself
        }
        QPDFObjectHandle object = back.pdf().getObjectByObjGen(id);
        if (!object.isStream()) {
            continue;
        }
        const std::string where = "object " + id.unparse(' ') + ": ";
        // The keyword that follows the stream dictionary, not a name or text inside it.
        const auto after_dictionary = [&pdf](qsizetype at) {
            while (at > 0 && QByteArrayView(" \t\r\n\f").contains(pdf.at(at - 1))) {
                --at;
            }
            return at >= 2 && pdf.mid(at - 2, 2) == ">>";
        };
        qsizetype keyword = pdf.indexOf("stream", static_cast<qsizetype>(entry.getOffset()));
        while (keyword >= 0 && !after_dictionary(keyword)) {
            keyword = pdf.indexOf("stream", keyword + 1);
        }
        if (keyword < 0) {
            faults.push_back(where + "no stream keyword");
            continue;
        }
        qsizetype data = keyword + 6;
        if (pdf.mid(data, 2) == "\r\n") {
            data += 2;
        } else if (pdf.mid(data, 1) == "\n") {
            data += 1;
        } else {
            faults.push_back(where + "no EOL after stream");
            continue;
        }
        qsizetype end = data + static_cast<qsizetype>(object.getDict().getKey("/Length").getIntValue());
        if (pdf.mid(end, 2) == "\r\n") {
            end += 2;
        } else if (pdf.mid(end, 1) == "\n" || pdf.mid(end, 1) == "\r") {
            end += 1;
        } else {
            faults.push_back(where + "no EOL where /Length ends, at offset " + std::to_string(end));
            continue;
        }
        if (pdf.mid(end, 9) != "endstream") {
            faults.push_back(where + "no endstream after the EOL where /Length ends");
        }
    }
    return faults;
}

// The page sources: the letterhead and the Excel print are office prints with what such programs
// bring along (interpolated images, document information, object streams).
class PdfaConformance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        letterhead_ = test::write_temp_file(QStringLiteral("briefpapier-buero.pdf"),
                                            test::office_pdf(QStringLiteral("Briefkopf Müller GmbH")));
        excel_print_ = test::office_pdf(QStringLiteral("Rechnung RE-2024-0815"));
        ASSERT_NO_FATAL_FAILURE(write_every_page_source(written_));
    }

    // One finished invoice of each page source, each checked to be the one that made the pages.
    void write_every_page_source(std::vector<Written>& written) const
    {
        const Invoice invoice = test::complete_invoice();
        const QList<OfficeProgram> excel{
            {QStringLiteral("Microsoft Excel"), [this](const QString&, const std::optional<QString>&) { return excel_print_; }}};
        written = {
            {"eigenes-layout", ZUGFeRDGenerator().generate(invoice)},
            {"briefpapier", ZUGFeRDGenerator(letterhead_).generate(invoice)},
            {"excel-druck", ZUGFeRDGenerator(letterhead_, PageSource::Auto, excel).generate(invoice, QStringLiteral("rechnung.xlsx"))},
        };
        for (const Print& print : libreoffice_prints()) {
            const QList<OfficeProgram> libreoffice{
                {QStringLiteral("LibreOffice"), [&print](const QString&, const std::optional<QString>&) { return print.pdf; }}};
            written.push_back(
                {print.name, ZUGFeRDGenerator(letterhead_, PageSource::Workbook, libreoffice).generate(invoice, QStringLiteral("rechnung.xlsx"))});
        }
        for (const Written& file : written) {
            ASSERT_TRUE(has_facturx_attachment(file.pdf)) << file.name;
        }
        const auto xobjects = [](const QByteArray& pdf) {
            ReadBack back(pdf);
            QStringList names;
            for (const std::string& key : back.pages().at(0).getKey("/Resources").getKey("/XObject").getKeys()) {
                names << QString::fromStdString(key);
            }
            return names;
        };
        ASSERT_EQ(xobjects(written[0].pdf), QStringList());
        ASSERT_EQ(xobjects(written[1].pdf), QStringList{QStringLiteral("/Briefpapier")});
        ASSERT_EQ(xobjects(written[2].pdf).size(), 1);  // the logo of the print, no letterhead
        ASSERT_NE(xobjects(written[2].pdf), QStringList{QStringLiteral("/Briefpapier")});
    }

    QString letterhead_;
    QByteArray excel_print_;
    std::vector<Written> written_;
};

TEST_F(PdfaConformance, EachPageSourceGivesTheSameBytesAgain)
{
    std::vector<Written> again;
    ASSERT_NO_FATAL_FAILURE(write_every_page_source(again));
    for (size_t index = 0; index < written_.size(); ++index) {
        EXPECT_TRUE(again[index].pdf == written_[index].pdf) << written_[index].name;
    }
}

TEST_F(PdfaConformance, EveryStreamEndsWithAnEolBeforeEndstreamThatItsLengthLeavesOut)
{
    for (const Written& file : written_) {
        SCOPED_TRACE(file.name);
        ReadBack back(file.pdf);
        int streams = 0;
        for (QPDFObjectHandle object : back.pdf().getAllObjects()) {
            streams += object.isStream() ? 1 : 0;
        }
        EXPECT_GE(streams, 8);  // pages, fonts, XMP, profile, attachment: the scan below saw them all
        EXPECT_EQ(stream_framing_faults(file.pdf), std::vector<std::string>{});
        EXPECT_EQ(file.pdf.count("endstream"), streams);
    }
}

// PDF/A-3 allows object streams, but checkers that read PDF/A-1's rules refuse them; a plain
// cross-reference table is valid for both.
TEST_F(PdfaConformance, ObjectsStandOneByOneBehindAPlainCrossReferenceTable)
{
    for (const Written& file : written_) {
        SCOPED_TRACE(file.name);
        ReadBack back(file.pdf);
        int packed = 0;
        for (const auto& entry : back.pdf().getXRefTable()) {
            packed += entry.second.getType() == 2 ? 1 : 0;
        }
        EXPECT_EQ(packed, 0) << "objects inside object streams";
        const qsizetype startxref = file.pdf.lastIndexOf("startxref");
        ASSERT_GT(startxref, 0);
        const qsizetype table = file.pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
        EXPECT_EQ(file.pdf.mid(table, 4), "xref");
        EXPECT_FALSE(file.pdf.contains("/ObjStm"));
    }
}

// PDFBox Preflight through the workplace's check-pdfa, which lives in shared/ beside the source
// tree (CI keeps a copy there). Needs Java, PDFBox and pikepdf (scripts/bootstrap installs them).
TEST_F(PdfaConformance, PassesThePdfaCheckOfPdfboxPreflight)
{
    const QString checker = QDir::cleanPath(QStringLiteral(TABULON_SOURCE_DIR "/../shared/tools/einvoice-check/check-pdfa"));
    if (!QFileInfo(checker).isExecutable()) {
        GTEST_SKIP() << "check-pdfa not found at " << checker.toStdString();
    }
    if (QStandardPaths::findExecutable(QStringLiteral("java")).isEmpty()) {
        GTEST_SKIP() << "Java is not installed (default-jre-headless), check-pdfa cannot run";
    }
    // The checker reads the XMP identification with pikepdf; without it that part would pass unseen.
    const QString python = qEnvironmentVariable("EINVOICE_PYTHON", QStringLiteral("/usr/bin/python3"));
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pikepdf")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        GTEST_SKIP() << python.toStdString() << " cannot import pikepdf (python3-pikepdf), check-pdfa cannot read the XMP";
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With TABULON_TEST_OUTPUT_DIR set, the files are kept there for the other checkers.
    const QString keep = qEnvironmentVariable("TABULON_TEST_OUTPUT_DIR");
    const QDir out_folder(keep.isEmpty() ? folder.path() : keep);
    QStringList files;
    for (const Written& file : written_) {
        files << out_folder.filePath(QString::fromLatin1(file.name) + QStringLiteral(".pdf"));
        QFile out(files.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file.pdf), file.pdf.size());
    }

    // All files in one call; the checker still starts Java once per file, about two seconds each.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(checker, files);
    ASSERT_TRUE(check.waitForFinished(240000)) << "check-pdfa did not finish";
    const QString output = QString::fromUtf8(check.readAll());
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 2) {
        GTEST_SKIP() << "check-pdfa cannot run here: " << output.toStdString();
    }
    for (const QString& file : files) {
        EXPECT_TRUE(output.contains(file + QStringLiteral(": 0 errors\n"))) << file.toStdString();
    }
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

}  // namespace
}  // namespace tabulon
