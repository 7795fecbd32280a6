#include "delivery/file_delivery.h"

#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace tabulon;
using tabulon::test::LogCapture;

namespace {

const QDate MARCH_5{2024, 3, 5};

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct NameCase {
    const char* label;
    QString pattern;
    QString number;
    FilenameVariables vars;
    QString expected;
};

}  // namespace

TEST(FileDeliveryName, BuildsBaseNameFromPatternNumberDateAndVariables)
{
    const NameCase cases[] = {
        {"slash in number becomes dash", "RE_{invoice_number}_{date}", "2024/17", {}, "RE_2024-17_20240305"},
        {"variable overrides built-in number", "RE_{invoice_number}_{date}", "2024/17",
         {{"invoice_number", "2024/17"}}, "RE_2024_17_20240305"},
        {"blanks around and inside the number", "{invoice_number}", " A 1 ", {}, "A_1"},
        {"umlauts stay, ampersand and blanks become underscores", "{KundeName}_{date}", "1",
         {{"KundeName", "Müller & Söhne GmbH"}}, "Müller___Söhne_GmbH_20240305"},
        {"decimal amount text", "{net_total}", "1", {{"net_total", "119.50"}}, "119_50"},
        {"unknown placeholder stays", "RE_{invoice_number}_{Projekt}", "7", {}, "RE_7_{Projekt}"},
        {"value of punctuation only becomes empty", "RE_{X}_{date}", "7", {{"X", " .,/ "}}, "RE__20240305"},
        {"variable named date overrides the date", "{date}", "7", {{"date", "heute"}}, "heute"},
        {"path separators in values cannot leave the folder", "{X}", "7", {{"X", "../../etc/passwd"}},
         "etc_passwd"},
        {"matching is case-sensitive, pattern text is not cleaned", "Re {Invoice_Number}.{invoice_number}",
         "9", {}, "Re {Invoice_Number}.9"},
        {"later table entry sees earlier replacement", "{a}", "1", {{"a", "{b}"}, {"b", "x"}}, "b"},
        {"letters outside the BMP and digits of other scripts stay", "{X}", "1",
         {{"X", QString::fromUtf8("𝐀٣-x")}}, QString::fromUtf8("𝐀٣-x")},
    };
    QTemporaryDir dir;
    for (const NameCase& c : cases) {
        const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), c.pattern);
        EXPECT_EQ(delivery._make_filename(c.vars, c.number, MARCH_5), c.expected) << c.label;
    }
}

TEST(FileDeliveryName, AbsentDateMeansToday)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), QString(), "RE_{date}");
    EXPECT_EQ(delivery._make_filename({}, "1"),
              "RE_" + QDate::currentDate().toString("yyyyMMdd"));
}

TEST(FileDeliveryFolders, DefaultsAndHomeExpansionAreCreatedAtConstruction)
{
    const FileDelivery defaults(QString(), QString(), "x");
    EXPECT_EQ(defaults.output_dir(), QDir::homePath() + "/eRechnungen");
    EXPECT_EQ(defaults.archive_dir(), QDir::homePath() + "/eRechnungen/Archiv");
    EXPECT_TRUE(QFileInfo(defaults.archive_dir()).isDir());

    const FileDelivery tilde("~/Rechnungen/2024", QString(), "x");
    EXPECT_EQ(tilde.output_dir(), QDir::homePath() + "/Rechnungen/2024");
    EXPECT_TRUE(QFileInfo(tilde.output_dir()).isDir());
    EXPECT_EQ(tilde.archive_dir(), QDir::homePath() + "/Rechnungen/2024/Archiv");
}

TEST(FileDeliveryFolders, FolderThatCannotBeCreatedThrows)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(FileDelivery(dir.filePath("datei/out"), QString(), "x"), FileDeliveryError);
    EXPECT_THROW(FileDelivery(dir.filePath("out"), dir.filePath("datei/archiv"), "x"), FileDeliveryError);
}

TEST(FileDeliveryStore, WritesPdfThenXmlAndArchivesWithTimeAndPermissions)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE_{invoice_number}_{date}");
    LogCapture log;
    const QStringList paths = delivery.deliver("2024/17", MARCH_5, QByteArray("%PDF-1"), QByteArray("<x/>"));
    const QString pdf = dir.filePath("out/RE_2024-17_20240305.pdf");
    const QString xml = dir.filePath("out/RE_2024-17_20240305.xml");
    ASSERT_EQ(paths, (QStringList{pdf, xml}));
    EXPECT_EQ(read_all(pdf), "%PDF-1");
    EXPECT_EQ(read_all(xml), "<x/>");
    for (const QString& path : paths) {
        const QFileInfo original(path);
        const QFileInfo copy(dir.filePath("archiv/" + original.fileName()));
        EXPECT_EQ(read_all(copy.filePath()), read_all(path));
        EXPECT_EQ(copy.lastModified(), original.lastModified());
        EXPECT_EQ(copy.permissions(), original.permissions());
    }
    EXPECT_EQ(log.lines(), (QStringList{
                               "INFO: PDF gespeichert: " + pdf,
                               "DEBUG: Archiviert: " + dir.filePath("archiv/RE_2024-17_20240305.pdf"),
                               "INFO: XML gespeichert: " + xml,
                               "DEBUG: Archiviert: " + dir.filePath("archiv/RE_2024-17_20240305.xml"),
                           }));
}

TEST(FileDeliveryStore, NothingGivenWritesNothing)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    EXPECT_TRUE(delivery.deliver("1", MARCH_5, std::nullopt, std::nullopt).isEmpty());
    EXPECT_TRUE(delivery.deliver("1", MARCH_5, QByteArray(), QByteArray()).isEmpty());
    EXPECT_TRUE(entries(dir.filePath("out")).isEmpty());
    EXPECT_TRUE(entries(dir.filePath("archiv")).isEmpty());
}

TEST(FileDeliveryStore, SecondRunReplacesOutputButArchiveKeepsFirst)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE_{invoice_number}");
    delivery.deliver("1", MARCH_5, QByteArray("erste"), QByteArray("erste-xml"));
    LogCapture log;
    delivery.deliver("1", MARCH_5, QByteArray("zweite"), QByteArray("zweite-xml"));
    EXPECT_EQ(read_all(dir.filePath("out/RE_1.pdf")), "zweite");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_1.pdf")), "erste");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_1.xml")), "erste-xml");
    EXPECT_EQ(log.lines().filter("WARNING: Archivdatei existiert bereits").size(), 2);
    EXPECT_TRUE(log.lines().contains("WARNING: Archivdatei existiert bereits: "
                                     + dir.filePath("archiv/RE_1.pdf") + " – nicht überschrieben."));
}

TEST(FileDeliveryStore, ArchiveInOutputFolderCopiesNothing)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("out"), "RE");
    LogCapture log;
    EXPECT_EQ(delivery.deliver("1", MARCH_5, QByteArray("pdf"), std::nullopt).size(), 1);
    EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RE.pdf"});
    EXPECT_EQ(log.lines().filter("WARNING: Archivdatei existiert bereits").size(), 1);
}

TEST(FileDeliveryStore, PatternNamingMissingSubFolderThrowsAndLeavesNothing)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "fehlt/RE_{invoice_number}");
    EXPECT_THROW(delivery.deliver("1", MARCH_5, QByteArray("pdf"), QByteArray("xml")), FileDeliveryError);
    EXPECT_TRUE(entries(dir.filePath("out")).isEmpty());
    EXPECT_TRUE(entries(dir.filePath("archiv")).isEmpty());
}

TEST(FileDeliveryStore, FullDiskLeavesNoPartialFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    delivery.deliver("1", MARCH_5, QByteArray("alt"), std::nullopt);

    // A file size limit makes every write past 4 KiB fail as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(delivery.deliver("1", MARCH_5, QByteArray(64 * 1024, 'x'), std::nullopt), FileDeliveryError);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);

    EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RE.pdf"});
    EXPECT_EQ(read_all(dir.filePath("out/RE.pdf")), "alt");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE.pdf")), "alt");
}
