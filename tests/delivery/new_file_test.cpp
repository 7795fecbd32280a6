/*
 * Tests move_without_replacing, which gives a prepared temporary file its final name by renaming,
 * hard-linking or copying, and also tests FileDelivery and replace_file on a FAT or exFAT drive.
 * Each move test builds the temporary file the way store_new_file leaves it, then checks the
 * folder listing, the bytes and the stat data. The tests that use SmallDisk or FatDisk are
 * skipped, with the reason those give, when the disk could not be mounted.
 */
#include "delivery/file_delivery.h"
#include "delivery/new_file_posix.h"
#include "delivery/stored_file.h"

#include "fat_disk.h"
#include "small_disk.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace tabulon;
using tabulon::test::FatDisk;
using tabulon::test::read_test_file;
using tabulon::test::SmallDisk;
using tabulon::test::write_test_file;

namespace {

const QDate MARCH_5{2024, 3, 5};
const QByteArray PDF("%PDF-1.7 Rechnung RE-1");

// Every move test loops over these three ways, and the label names the way in the failure trace.
const struct {
    MoveWay way;
    const char* label;
} WAYS[] = {{MoveWay::Rename, "rename"}, {MoveWay::Link, "link"}, {MoveWay::Copy, "copy"}};

// move_without_replacing takes std::filesystem paths, so QFileInfo converts the Qt path to its
// native form.
std::filesystem::path native(const QString& path)
{
    return QFileInfo(path).filesystemFilePath();
}

// lstat rather than stat, so a symbolic link at the path is described itself and not its target.
struct stat state_of(const QString& path)
{
    struct stat state {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &state), 0) << path.toStdString();
    return state;
}

// A temporary file as store_new_file leaves it before it takes its name: written, with the
// permissions and the modification time of the file it copies.
QString temporary_file(const QString& folder, const QByteArray& bytes)
{
    // The leading dot makes the name hidden, and all_entries includes hidden entries, so a
    // temporary file left behind shows up in the listing.
    const QString path = folder + "/.RE.pdf.0123abcd.tmp";
    write_test_file(path, bytes);
    const QByteArray name = QFile::encodeName(path);
    EXPECT_EQ(::chmod(name.constData(), 0640), 0);
    // The first entry leaves the access time unchanged. The second sets a modification time with a
    // nonzero nanosecond part, so a way that kept only whole seconds would fail the check for
    // 123456789.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    return path;
}

QStringList all_entries(const QString& folder)
{
    // Hidden and system entries are listed too, sorted by name, so the expected lists must match
    // exactly and any stray temporary file or link counts.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(MoveWithoutReplacing, EveryWayGivesTheFileItsNameWithItsBytesPermissionsAndTime)
{
    for (const auto& w : WAYS) {
        SCOPED_TRACE(w.label);
        QTemporaryDir dir;
        const QString from = temporary_file(dir.path(), PDF);
        const QString to = dir.filePath("RE.pdf");
        ASSERT_EQ(move_without_replacing(native(from), native(to), w.way), MoveOutcome::Moved);
        // RE.pdf must be the only entry, so with the link way the temporary name must be gone as
        // well and not remain as a second link.
        EXPECT_EQ(all_entries(dir.path()), QStringList{"RE.pdf"});
        EXPECT_EQ(read_test_file(to), PDF);
        const struct stat moved = state_of(to);
        // Masking with 07777 keeps the permission bits and drops the file-type bits of st_mode.
        EXPECT_EQ(moved.st_mode & 07777, 0640u);
        EXPECT_EQ(moved.st_mtim.tv_sec, 1700000000);
        EXPECT_EQ(moved.st_mtim.tv_nsec, 123456789);
    }
}

TEST(MoveWithoutReplacing, NoWayReplacesOrFollowsWhatHoldsTheName)
{
    const struct {
        const char* label;
        // occupy puts something under the target name before the move. unchanged then checks that
        // this holder, and anything it points at, was left as it was.
        std::function<void(const QTemporaryDir&, const QString&)> occupy;
        std::function<void(const QTemporaryDir&, const QString&)> unchanged;
    } holders[] = {
        {"a file with other bytes", [](const auto&, const QString& name) { write_test_file(name, "fremd"); },
         [](const auto&, const QString& name) { EXPECT_EQ(read_test_file(name), "fremd"); }},
        {"a folder", [](const auto&, const QString& name) { ASSERT_TRUE(QDir().mkpath(name)); },
         [](const auto&, const QString& name) { EXPECT_TRUE(QFileInfo(name).isDir()); }},
        {"a link to a file elsewhere",
         [](const QTemporaryDir& dir, const QString& name) {
             write_test_file(dir.filePath("woanders/wichtig.txt"), "wichtig");
             ASSERT_TRUE(QFile::link(dir.filePath("woanders/wichtig.txt"), name));
         },
         [](const QTemporaryDir& dir, const QString& name) {
             EXPECT_TRUE(QFileInfo(name).isSymLink());
             EXPECT_EQ(read_test_file(dir.filePath("woanders/wichtig.txt")), "wichtig");
         }},
        {"a link to nowhere",
         [](const QTemporaryDir& dir, const QString& name) { ASSERT_TRUE(QFile::link(dir.filePath("nirgends"), name)); },
         [](const QTemporaryDir& dir, const QString& name) {
             EXPECT_TRUE(QFileInfo(name).isSymLink());
             EXPECT_FALSE(QFileInfo::exists(dir.filePath("nirgends")));
         }},
    };
    for (const auto& w : WAYS) {
        for (const auto& holder : holders) {
            SCOPED_TRACE(std::string(w.label) + ", " + holder.label);
            QTemporaryDir dir;
            const QString from = temporary_file(dir.path(), PDF);
            const QString to = dir.filePath("RE.pdf");
            holder.occupy(dir, to);
            EXPECT_EQ(move_without_replacing(native(from), native(to), w.way), MoveOutcome::NameTaken);
            // After a refusal the source still holds its bytes, so nothing is lost when the name
            // is taken.
            EXPECT_EQ(read_test_file(from), PDF);
            holder.unchanged(dir, to);
        }
    }
}

TEST(MoveWithoutReplacing, ACopyThatDoesNotFitLeavesNothingUnderTheName)
{
    // A 64 KiB tmpfs: the 40 KiB source already uses its own blocks there, so a second copy of it
    // cannot fit.
    SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QByteArray big(40 * 1024, 'x');
    const QString from = temporary_file(disk.path(), big);
    // last_system_error is read only after the call returns, so removing the partial copy must not
    // overwrite the recorded error.
    EXPECT_EQ(move_without_replacing(native(from), native(disk.filePath("RE.pdf")), MoveWay::Copy), MoveOutcome::Failed);
    // The reason survives the clean-up.
    EXPECT_EQ(last_system_error().kind, SystemFailure::DiskFull);
    // Only the source remains, because the partial copy under the target name is removed.
    EXPECT_EQ(all_entries(disk.path()), QStringList{QFileInfo(from).fileName()});
    EXPECT_EQ(read_test_file(from), big);
}

// A USB stick with FAT or exFAT knows neither hard links nor renaming without replacing; the
// invoices must still be saved there, under their own names and beside older ones.
TEST(FatDrive, InvoicesAreSavedBesideOlderOnesAndReplacedOnlyWhereAsked)
{
    FatDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    SCOPED_TRACE(disk.kind().toStdString());

    // Takes an output folder, an archive folder and a name pattern in which {invoice_number} is
    // filled in, giving RE_1 for invoice "1".
    const FileDelivery delivery(disk.filePath("out"), disk.filePath("archiv"), "RE_{invoice_number}");
    const DeliveredFiles first = delivery.deliver("1", MARCH_5, QByteArray("erste"), QByteArray("erste-xml"));
    EXPECT_EQ(first.paths, (QStringList{disk.filePath("out/RE_1.pdf"), disk.filePath("out/RE_1.xml")}));
    EXPECT_TRUE(first.notes.isEmpty()) << first.notes.join('\n').toStdString();
    const DeliveredFiles second = delivery.deliver("1", MARCH_5, QByteArray("zweite"), QByteArray("zweite-xml"));
    // Delivering the same number again keeps RE_1 untouched and takes the next name, with the
    // suffix _2.
    EXPECT_EQ(second.base_name, "RE_1_2");

    const QStringList saved{"RE_1.pdf", "RE_1.xml", "RE_1_2.pdf", "RE_1_2.xml"};
    EXPECT_EQ(all_entries(disk.filePath("out")), saved);
    // The archive receives the same four files as the output folder.
    EXPECT_EQ(all_entries(disk.filePath("archiv")), saved);
    EXPECT_EQ(read_test_file(disk.filePath("out/RE_1.pdf")), "erste");
    EXPECT_EQ(read_test_file(disk.filePath("archiv/RE_1_2.xml")), "zweite-xml");

    // What is written for inspection replaces its earlier version.
    const QString check = disk.filePath("out/Zu prüfen/RE_1.pdf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(check).path()));
    EXPECT_TRUE(replace_file(check, "alt"));
    // The second call replaces the first version: afterwards there is one file with the new bytes
    // and no temporary file beside it.
    EXPECT_TRUE(replace_file(check, "neu"));
    EXPECT_EQ(all_entries(QFileInfo(check).path()), QStringList{"RE_1.pdf"});
    EXPECT_EQ(read_test_file(check), "neu");
}
