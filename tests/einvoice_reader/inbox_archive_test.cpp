// The inbox archive keeps received files byte for byte, once, under a name of their own.

#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/inbox_archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Reads the UBL fixture from the test data folder. If the file cannot be opened it returns an
// empty array, which then shows up in the byte comparisons below.
QByteArray fixture()
{
    QFile file(QStringLiteral(TABULON_TEST_DATA_DIR "/received_ubl.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses the same empty-on-failure reading for files the archive has written.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(InboxArchive, KeepsTheOriginalOnceAndAnotherFileUnderANumberedName)
{
    // The archive folder lies in a fresh temporary directory, so the file count at the end sees
    // only this test's files.
    QTemporaryDir dir;
    const InboxArchive inbox(dir.filePath(QStringLiteral("Eingang")));
    // The same invoice with other bytes (a blank more) is another file.
    const QByteArray original = fixture();
    const ReceivedInvoice first = EInvoiceReader::read_bytes(original, QStringLiteral("r1.xml"));
    const ReceivedInvoice other = EInvoiceReader::read_bytes(original + "\n", QStringLiteral("r1-neu.xml"));

    // The first keep writes the bytes unchanged under the seller, invoice number and date joined
    // by underscores.
    const InboxArchive::Kept kept = inbox.keep(first);
    EXPECT_TRUE(kept.written);
    EXPECT_EQ(QFileInfo(kept.path).fileName(), u"Verkäufer_GmbH_R-1_2025-03-01.xml");
    EXPECT_EQ(read_all(kept.path), original);
    EXPECT_TRUE(kept.message.startsWith(QStringLiteral("Im Eingangsarchiv abgelegt: ")));

    // Keeping identical bytes again writes nothing and reports the path already in use.
    const InboxArchive::Kept again = inbox.keep(first);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.path, kept.path);
    EXPECT_TRUE(again.message.contains(QStringLiteral("schon unverändert")));

    // Different bytes with the same base name get "_2" and leave the first file as it was.
    const InboxArchive::Kept second = inbox.keep(other);
    EXPECT_TRUE(second.written);
    EXPECT_EQ(QFileInfo(second.path).fileName(), u"Verkäufer_GmbH_R-1_2025-03-01_2.xml");
    EXPECT_EQ(read_all(kept.path), original);
    EXPECT_EQ(read_all(second.path), original + "\n");
    // Keeping the second file again also writes nothing, so the folder holds exactly two files.
    EXPECT_FALSE(inbox.keep(other).written);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Eingang"))).entryList(QDir::Files).size(), 2);
}

TEST(InboxArchive, NameStaysInsideTheFolderAndTheFolderBesideTheArchive)
{
    Invoice invoice;
    invoice.seller.name = QStringLiteral("../../etc/Lieferant: A/B");
    invoice.invoice_number = QStringLiteral("..\\R/7");
    invoice.invoice_date = QDate(2025, 1, 2);
    // Leading "../" parts and dots are dropped, and slashes, backslashes, colons and spaces each
    // become one underscore, which is why "Lieferant: A" gives two underscores in a row.
    EXPECT_EQ(InboxArchive::base_name_of(invoice), u"etc_Lieferant__A_B_R_7_2025-01-02");
    // Eingang is placed beside the archive folder, under the same parent.
    EXPECT_EQ(InboxArchive::folder_beside(QStringLiteral("/daten/eRechnungen/Archiv")), u"/daten/eRechnungen/Eingang");
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.yaml"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The archive directory is empty here, so the inbox goes inside the output directory, which is
    // resolved relative to the config file's folder.
    file.write("output:\n  directory: ausgabe\n  archive_directory: ''\n");
    file.close();
    EXPECT_EQ(InboxArchive::folder_for_config(config), dir.filePath(QStringLiteral("ausgabe/Eingang")));
}

}  // namespace
}  // namespace tabulon
