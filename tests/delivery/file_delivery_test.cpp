/*
 * Tests FileDelivery: how _make_filename builds and cleans base names, how folders are defaulted
 * and created, and how deliver() writes the PDF before the XML, archives each copy, numbers names
 * on clashes, skips unchanged files, refuses to write through links, and reports full or read-only
 * disks in German. The helpers read back files and list folder entries. LogCapture records the log
 * lines so tests can check their order and levels. SmallDisk supplies a tiny or read-only mount,
 * and tests that need it skip when it cannot be mounted.
 */
#include "delivery/file_delivery.h"

#include "log_capture.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace tabulon;
using tabulon::test::LogCapture;
using tabulon::test::SmallDisk;

namespace {

// A fixed date, so expected names can contain 20240305.
const QDate MARCH_5{2024, 3, 5};

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover dot file or a dangling link counts
    // when a folder is checked for strays.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// One row of the name table: the label printed on failure, the pattern, the invoice number, the
// extra variables and the expected base name.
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
    // Traced examples: the built-in number "2024/17" becomes "2024-17", but the same text given as
    // a variable becomes "2024_17". " & " turns into three underscores. "../../7/x" becomes
    // ".._.._7_x", and dropping the leading dots leaves "_.._7_x". The row for a and b expects
    // "b", not "x", so the value inserted for a is not replaced again by b.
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
        {"a pattern cannot climb out or name a folder", "../../{invoice_number}/x", "7", {}, "_.._7_x"},
        {"Windows separators and reserved characters too", "..\\a:b*c?d\"e<f>g|h", "7", {}, "_a_b_c_d_e_f_g_h"},
        {"no hidden file: leading and trailing dots and blanks go", " .{invoice_number}. ", "7", {}, "7"},
        {"number that cleans to nothing gives a name from the date", "{invoice_number}", " . ", {},
         "RE_20240305"},
        {"empty pattern gives number and date", "", "2024/17", {}, "RE_2024-17_20240305"},
        {"Windows device names get an underscore", "{invoice_number}", "con", {}, "con_"},
        {"device name before a dot as well", "{invoice_number}.x", "LPT1", {}, "LPT1_.x"},
    };
    QTemporaryDir dir;
    for (const NameCase& c : cases) {
        // A new FileDelivery for each row, since the pattern is a constructor argument; the
        // folders it creates live in the temporary directory.
        const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), c.pattern);
        EXPECT_EQ(delivery._make_filename(c.vars, c.number, MARCH_5), c.expected) << c.label;
    }
}

TEST(FileDeliveryName, LongNamesAreCutButKeepTheInvoiceNumber)
{
    QTemporaryDir dir;
    const QString long_name = QString::fromUtf8("Müller").repeated(60);  // 420 bytes in UTF-8
    const FileDelivery number_last(dir.filePath("out"), QString(), "{Kunde}_{invoice_number}");
    // With the number last, the variable part is shortened and the number survives intact at the
    // end.
    const QString cut = number_last._make_filename({{"Kunde", long_name}}, "RE-2024-17", MARCH_5);
    EXPECT_LE(cut.toUtf8().size(), MAX_BASE_NAME_BYTES);
    EXPECT_TRUE(cut.endsWith("_RE-2024-17")) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QString::fromUtf8("MüllerMüller")));
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);  // no character cut in half

    const FileDelivery number_first(dir.filePath("out"), QString(), "{invoice_number}_{Kunde}");
    // With the number first, the cut falls at the end of the name, so the name still begins with
    // the number and the first letter of the customer.
    const QString kept = number_first._make_filename({{"Kunde", long_name}}, "RE-17", MARCH_5);
    EXPECT_LE(kept.toUtf8().size(), MAX_BASE_NAME_BYTES);
    EXPECT_TRUE(kept.startsWith("RE-17_M"));

    // The cut name really is a file name here, also with "_2" and the extension.
    number_last.deliver("RE-2024-17", MARCH_5, QByteArray("a"), std::nullopt, {{"Kunde", long_name}});
    // The second call brings other bytes ("b" instead of "a") under the same name, so it gets
    // "_2". Its writing proves that the length limit leaves room for the suffix and the extension.
    const DeliveredFiles second =
        number_last.deliver("RE-2024-17", MARCH_5, QByteArray("b"), QByteArray("x"), {{"Kunde", long_name}});
    EXPECT_EQ(second.base_name, cut + "_2");
    EXPECT_EQ(read_all(dir.filePath("out/" + cut + "_2.pdf")), "b");
}

TEST(FileDeliveryName, AbsentDateMeansToday)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), QString(), "RE_{date}");
    // Called without a date, the name carries the current date in yyyyMMdd form.
    EXPECT_EQ(delivery._make_filename({}, "1"),
              "RE_" + QDate::currentDate().toString("yyyyMMdd"));
}

TEST(FileDeliveryFolders, DefaultsAndHomeExpansionAreCreatedAtConstruction)
{
    // Empty folder arguments fall back to eRechnungen in the home folder, with Archiv inside it.
    // Both are created by the constructor, here in the real home folder.
    const FileDelivery defaults(QString(), QString(), "x");
    EXPECT_EQ(defaults.output_dir(), QDir::homePath() + "/eRechnungen");
    EXPECT_EQ(defaults.archive_dir(), QDir::homePath() + "/eRechnungen/Archiv");
    EXPECT_TRUE(QFileInfo(defaults.archive_dir()).isDir());

    // A leading tilde is expanded, and an empty archive argument puts Archiv below the expanded
    // output folder.
    const FileDelivery tilde("~/Rechnungen/2024", QString(), "x");
    EXPECT_EQ(tilde.output_dir(), QDir::homePath() + "/Rechnungen/2024");
    EXPECT_TRUE(QFileInfo(tilde.output_dir()).isDir());
    EXPECT_EQ(tilde.archive_dir(), QDir::homePath() + "/Rechnungen/2024/Archiv");
}

TEST(FileDeliveryFolders, FolderThatCannotBeCreatedThrows)
{
    QTemporaryDir dir;
    // A plain file where a folder is needed makes folder creation fail, both for the output path
    // and for the archive path, and the constructor throws.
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
    const DeliveredFiles delivered = delivery.deliver("2024/17", MARCH_5, QByteArray("%PDF-1"), QByteArray("<x/>"));
    const QStringList& paths = delivered.paths;
    EXPECT_EQ(delivered.base_name, "RE_2024-17_20240305");
    EXPECT_TRUE(delivered.notes.isEmpty());
    const QString pdf = dir.filePath("out/RE_2024-17_20240305.pdf");
    const QString xml = dir.filePath("out/RE_2024-17_20240305.xml");
    // The PDF path comes first, then the XML.
    ASSERT_EQ(paths, (QStringList{pdf, xml}));
    EXPECT_EQ(read_all(pdf), "%PDF-1");
    EXPECT_EQ(read_all(xml), "<x/>");
    for (const QString& path : paths) {
        const QFileInfo original(path);
        const QFileInfo copy(dir.filePath("archiv/" + original.fileName()));
        EXPECT_EQ(read_all(copy.filePath()), read_all(path));
        // The archive copy keeps the modification time and the permissions of the output file.
        EXPECT_EQ(copy.lastModified(), original.lastModified());
        EXPECT_EQ(copy.permissions(), original.permissions());
    }
    // The log order shows that each file is archived right after it is saved, before the next file
    // is written.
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
    EXPECT_TRUE(delivery.deliver("1", MARCH_5, std::nullopt, std::nullopt).paths.isEmpty());
    // Empty arrays count as absent, just like nullopt, so neither call creates a file.
    EXPECT_TRUE(delivery.deliver("1", MARCH_5, QByteArray(), QByteArray()).paths.isEmpty());
    EXPECT_TRUE(entries(dir.filePath("out")).isEmpty());
    EXPECT_TRUE(entries(dir.filePath("archiv")).isEmpty());
}

TEST(FileDeliveryStore, OtherInvoiceUnderTakenNameGetsNumberedNameAndSameOneWritesNothing)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE_{invoice_number}");
    delivery.deliver("1", MARCH_5, QByteArray("erste"), QByteArray("erste-xml"));

    LogCapture log;
    // Same number and pattern, other bytes: both files move to RE_1_2, and each clash gets its own
    // note.
    const DeliveredFiles second = delivery.deliver("1", MARCH_5, QByteArray("zweite"), QByteArray("zweite-xml"));
    EXPECT_EQ(second.base_name, "RE_1_2");
    EXPECT_EQ(second.paths, (QStringList{dir.filePath("out/RE_1_2.pdf"), dir.filePath("out/RE_1_2.xml")}));
    EXPECT_EQ(second.notes,
              (QStringList{"Im Ausgabeordner gibt es schon eine andere Datei „RE_1.pdf“ – diese Rechnung wurde als "
                           "„RE_1_2.pdf“ gespeichert.",
                           "Im Ausgabeordner gibt es schon eine andere Datei „RE_1.xml“ – diese Rechnung wurde als "
                           "„RE_1_2.xml“ gespeichert."}));
    EXPECT_EQ(read_all(dir.filePath("out/RE_1.pdf")), "erste");
    EXPECT_EQ(read_all(dir.filePath("out/RE_1_2.pdf")), "zweite");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_1.pdf")), "erste");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_1_2.xml")), "zweite-xml");
    // A numbered name is a normal outcome and logs no warning.
    EXPECT_TRUE(log.lines().filter("WARNING").isEmpty()) << log.lines().join('\n').toStdString();

    // Once more with the same bytes: nothing is written, under either name, and the note says so.
    const QFileInfo before(dir.filePath("out/RE_1_2.pdf"));
    // The same bytes are recognised under the numbered name RE_1_2. Nothing is rewritten, which
    // the unchanged modification time confirms, and each folder still holds exactly the four files
    // RE_1 and RE_1_2, as PDF and XML.
    const DeliveredFiles again = delivery.deliver("1", MARCH_5, QByteArray("zweite"), QByteArray("zweite-xml"));
    EXPECT_EQ(again.base_name, "RE_1_2");
    EXPECT_EQ(again.notes, (QStringList{"„RE_1_2.pdf“ ist bereits unverändert gespeichert – nichts neu geschrieben.",
                                        "„RE_1_2.xml“ ist bereits unverändert gespeichert – nichts neu geschrieben."}));
    EXPECT_EQ(QFileInfo(dir.filePath("out/RE_1_2.pdf")).lastModified(), before.lastModified());
    EXPECT_EQ(entries(dir.filePath("out")).size(), 4);
    EXPECT_EQ(entries(dir.filePath("archiv")).size(), 4);
}

// Files are compared a piece at a time; a difference in the last byte, or one byte more, is
// still another invoice.
TEST(FileDeliveryStore, LargeFilesAreTakenForTheSameOnlyWhenEveryByteIsEqual)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    // Just over 1 MiB, so the data does not end on a round size. Every 4099th byte is set to one
    // of the letters b to u, so the content is not uniform.
    QByteArray first(1024 * 1024 + 17, 'a');
    for (qsizetype i = 0; i < first.size(); i += 4099)
        first[i] = static_cast<char>('b' + i % 20);
    QByteArray last_byte_differs = first;
    last_byte_differs.back() = 'z';
    const QByteArray longer = first + 'a';

    // The first delivery takes RE. Other bytes take RE_2, and one more byte takes RE_3.
    EXPECT_EQ(delivery.deliver("1", MARCH_5, first, std::nullopt).base_name, "RE");
    EXPECT_EQ(delivery.deliver("1", MARCH_5, last_byte_differs, std::nullopt).base_name, "RE_2");
    EXPECT_EQ(delivery.deliver("1", MARCH_5, longer, std::nullopt).base_name, "RE_3");
    // Only a byte-for-byte match with RE.pdf finds the existing file; the other two were stored as
    // new.
    const DeliveredFiles again = delivery.deliver("1", MARCH_5, first, std::nullopt);
    EXPECT_EQ(again.base_name, "RE");
    EXPECT_EQ(again.notes, QStringList{"„RE.pdf“ ist bereits unverändert gespeichert – nichts neu geschrieben."});
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_2.pdf")), last_byte_differs);
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_3.pdf")), longer);
    EXPECT_EQ(entries(dir.filePath("archiv")), (QStringList{"RE.pdf", "RE_2.pdf", "RE_3.pdf"}));
}

TEST(FileDeliveryStore, PdfAndXmlKeepOneNameWhenOnlyOneIsTaken)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    // A foreign RE.xml takes the name, so the PDF moves to RE_2 as well and the pair keeps one
    // base name. RE.pdf stays unwritten although it is free.
    QFile other(dir.filePath("out/RE.xml"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("fremd");
    other.close();
    const DeliveredFiles delivered = delivery.deliver("1", MARCH_5, QByteArray("pdf"), QByteArray("xml"));
    EXPECT_EQ(delivered.paths, (QStringList{dir.filePath("out/RE_2.pdf"), dir.filePath("out/RE_2.xml")}));
    EXPECT_EQ(read_all(dir.filePath("out/RE.xml")), "fremd");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/RE.pdf")));
}

TEST(FileDeliveryStore, ArchiveStaysWriteOnceAndTakesOtherInvoiceUnderNumberedName)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    // An empty copy left behind by an older version, and the output file since removed by hand.
    QFile empty(dir.filePath("archiv/RE.pdf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    LogCapture log;
    // The output name RE is free, but the archive's RE.pdf has other bytes. The copy goes to
    // RE_2.pdf with a note and a warning, and the existing archive file keeps its empty content.
    const DeliveredFiles delivered = delivery.deliver("1", MARCH_5, QByteArray("%PDF-neu"), std::nullopt);
    EXPECT_EQ(delivered.paths, QStringList{dir.filePath("out/RE.pdf")});
    EXPECT_EQ(delivered.notes, QStringList{"Im Archiv gibt es schon eine andere Datei „RE.pdf“ – diese Rechnung "
                                           "wurde als „RE_2.pdf“ archiviert."});
    EXPECT_EQ(read_all(dir.filePath("archiv/RE.pdf")), "");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_2.pdf")), "%PDF-neu");
    EXPECT_EQ(QFileInfo(dir.filePath("archiv/RE_2.pdf")).lastModified(),
              QFileInfo(dir.filePath("out/RE.pdf")).lastModified());
    EXPECT_TRUE(log.lines().contains("WARNING: Archivdatei existiert bereits: " + dir.filePath("archiv/RE.pdf")
                                     + " – nicht überschrieben."));

    // The same invoice again: the archive has it already, under its numbered name.
    const DeliveredFiles again = delivery.deliver("1", MARCH_5, QByteArray("%PDF-neu"), std::nullopt);
    EXPECT_EQ(again.notes, QStringList{"„RE.pdf“ ist bereits unverändert gespeichert – nichts neu geschrieben."});
    EXPECT_EQ(entries(dir.filePath("archiv")), (QStringList{"RE.pdf", "RE_2.pdf"}));
}

TEST(FileDeliveryStore, LinksInOutputOrArchiveFolderAreNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("ausserhalb.txt");
    QFile victim(outside);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("wichtig");
    victim.close();
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    // A link to an outside file, a dangling link and a link in the archive all count as taken
    // names. The output therefore moves to RE_2, and the archive copy, finding RE_2.pdf taken,
    // moves to RE_2_2.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("out/RE.pdf")));
    ASSERT_TRUE(QFile::link(dir.filePath("nirgends.txt"), dir.filePath("out/RE.xml")));
    ASSERT_TRUE(QFile::link(outside, dir.filePath("archiv/RE_2.pdf")));

    const DeliveredFiles delivered = delivery.deliver("1", MARCH_5, QByteArray("%PDF"), QByteArray("<x/>"));
    // The outside file keeps its content and the dangling link's target is never created, so no
    // write followed a link.
    EXPECT_EQ(read_all(outside), "wichtig");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nirgends.txt")));
    EXPECT_EQ(delivered.paths, (QStringList{dir.filePath("out/RE_2.pdf"), dir.filePath("out/RE_2.xml")}));
    EXPECT_EQ(read_all(dir.filePath("out/RE_2.pdf")), "%PDF");
    // Three notes: two for the output clashes and one for the archive clash.
    EXPECT_EQ(delivered.notes.size(), 3) << delivered.notes.join('\n').toStdString();
    EXPECT_TRUE(delivered.notes.contains("Im Archiv gibt es schon eine andere Datei „RE_2.pdf“ – diese Rechnung "
                                         "wurde als „RE_2_2.pdf“ archiviert."));
    EXPECT_EQ(read_all(dir.filePath("archiv/RE_2_2.pdf")), "%PDF");
    EXPECT_TRUE(QFileInfo(dir.filePath("out/RE.pdf")).isSymLink());
}

TEST(FileDeliveryStore, ArchiveInOutputFolderCopiesNothing)
{
    QTemporaryDir dir;
    // With archive and output the same folder, the archive step finds the file just written. It
    // logs the warning and adds no second file.
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("out"), "RE");
    LogCapture log;
    EXPECT_EQ(delivery.deliver("1", MARCH_5, QByteArray("pdf"), std::nullopt).paths.size(), 1);
    EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RE.pdf"});
    EXPECT_EQ(log.lines().filter("WARNING: Archivdatei existiert bereits").size(), 1);
}

TEST(FileDeliveryStore, PatternNamingAFolderStaysInTheOutputFolder)
{
    QTemporaryDir dir;
    // "../fehlt/" in the pattern is cleaned to "_fehlt_", so the files land in the output folder
    // and nothing is written next to it.
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "../fehlt/RE_{invoice_number}");
    const DeliveredFiles delivered = delivery.deliver("1", MARCH_5, QByteArray("pdf"), QByteArray("xml"));
    EXPECT_EQ(entries(dir.filePath("out")), (QStringList{"_fehlt_RE_1.pdf", "_fehlt_RE_1.xml"}));
    EXPECT_EQ(entries(dir.filePath("archiv")), (QStringList{"_fehlt_RE_1.pdf", "_fehlt_RE_1.xml"}));
    // Only files are listed, so the out and archiv folders themselves do not count here.
    EXPECT_EQ(entries(dir.path()), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt")));
}

TEST(FileDeliveryStore, FullDiskLeavesNoPartialFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const FileDelivery delivery(dir.filePath("out"), dir.filePath("archiv"), "RE");
    // Stores "alt" under RE, so the later, different delivery targets RE_2.
    delivery.deliver("1", MARCH_5, QByteArray("alt"), std::nullopt);

    // A file size limit makes every write past 4 KiB fail as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // With SIGXFSZ ignored, a write past the soft file size limit fails with EFBIG instead of
    // ending the process. Only rlim_cur is lowered, so the old limit can be set back.
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        // 64 KiB of other bytes go to RE_2.pdf, far past the 4096-byte limit.
        delivery.deliver("1", MARCH_5, QByteArray(64 * 1024, 'x'), std::nullopt);
    } catch (const FileDeliveryError& error) {
        message = QString::fromUtf8(error.what());
    }
    // The limit is restored before the checks, so later code is not held to it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // A failure without a message of its own is told in the system's words, kept from before the
    // file was closed.
    EXPECT_EQ(message.toStdString(), ("„" + dir.filePath("out/RE_2.pdf") + "“ konnte nicht gespeichert werden: "
                                      + QString::fromLocal8Bit(std::strerror(EFBIG)))
                                         .toStdString());

    // No partial RE_2.pdf or hidden temporary file remains, and both the old output file and its
    // archive copy are untouched.
    EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RE.pdf"});
    EXPECT_EQ(read_all(dir.filePath("out/RE.pdf")), "alt");
    EXPECT_EQ(read_all(dir.filePath("archiv/RE.pdf")), "alt");
}

TEST(FileDeliveryStore, FullDiskEndsWithGermanMessageAndLeavesNoFile)
{
    // A 64 KiB disk; without root or the tools to mount it, the test is skipped.
    SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    QTemporaryDir dir;
    const QByteArray big(48 * 1024, 'x');

    // Output folder on the small disk, which holds an older invoice under the same name.
    const FileDelivery on_disk(disk.filePath("out"), dir.filePath("archiv"), "RE");
    on_disk.deliver("1", MARCH_5, QByteArray("alt"), std::nullopt);
    // The filler puts 48 KiB into another folder on the same disk, leaving too little room for the
    // next 48 KiB file.
    const FileDelivery filler(disk.filePath("fuellung"), dir.filePath("archiv2"), "F");
    filler.deliver("1", MARCH_5, big, std::nullopt);
    try {
        // Its PDF differs from "alt" and goes to RE_2.pdf, which no longer fits; since the PDF
        // fails first, the XML is never written.
        on_disk.deliver("1", MARCH_5, QByteArray("%PDF") + big, QByteArray("<x/>"));
        FAIL() << "no error";
    } catch (const FileDeliveryError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  "Der Datenträger ist voll – „RE_2.pdf“ konnte nicht in „" + disk.filePath("out")
                      + "“ gespeichert werden.");
    }
    // The failed file leaves nothing in the output folder and is not archived; the archive holds
    // only the first delivery.
    EXPECT_EQ(entries(disk.filePath("out")), QStringList{"RE.pdf"});
    EXPECT_EQ(read_all(disk.filePath("out/RE.pdf")), "alt");
    EXPECT_EQ(entries(dir.filePath("archiv")), QStringList{"RE.pdf"});

    // Archive on the small disk: the output file is complete, the archive gets no empty copy,
    // and the message names what was saved already.
    const FileDelivery archive_full(dir.filePath("out"), disk.filePath("archiv"), "RE");
    // The disk is still full, so the output file in the temporary folder is written completely,
    // but its archive copy on the disk fails.
    try {
        archive_full.deliver("2", MARCH_5, QByteArray("%PDF") + big, std::nullopt);
        FAIL() << "no error";
    } catch (const FileDeliveryError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Der Datenträger ist voll – „RE.pdf“ konnte nicht in „"
                                                               + disk.filePath("archiv")))
            << error.what();
    }
    EXPECT_EQ(read_all(dir.filePath("out/RE.pdf")), QByteArray("%PDF") + big);
    // The failed archive copy leaves no empty file behind.
    EXPECT_EQ(entries(disk.filePath("archiv")), QStringList{});
}

TEST(FileDeliveryStore, ReadOnlyFolderEndsWithGermanMessage)
{
    // The mount root already exists, so the constructor need not create anything on the read-only
    // disk, and the failure comes from deliver().
    SmallDisk disk(64 * 1024, SmallDisk::Access::ReadOnly);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    QTemporaryDir dir;
    const FileDelivery delivery(disk.path(), dir.filePath("archiv"), "RE");
    try {
        delivery.deliver("1", MARCH_5, QByteArray("%PDF"), std::nullopt);
        FAIL() << "no error";
    } catch (const FileDeliveryError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  "Keine Schreibberechtigung für „" + disk.path() + "“ – „RE.pdf“ wurde nicht gespeichert.");
    }
    // The PDF failed before archiving, so the archive stays empty.
    EXPECT_EQ(entries(dir.filePath("archiv")), QStringList{});
}
