/*
 * Checks that missing, foreign, damaged or hostile files make Workbook and inspect_workbook throw
 * WorkbookError with a German message instead of crashing or returning normally. Each case writes
 * one temporary path through a lambda, failure_of opens it and loads every sheet, and the message
 * must contain the expected fragment. The second test cuts each part of a valid package in half in
 * turn and expects some WorkbookError for each.
 */
#include "workbook/workbook.h"
#include "workbook/workbook_error.h"
#include "workbook/workbook_inspection.h"

#include "handmade_workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tabulon;
using tabulon::test::HandmadeWorkbook;

namespace {

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on after a
// failed open.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The message of the WorkbookError that opening and reading every sheet raises; empty when
// nothing is raised.
QString failure_of(const QString& path)
{
    // Every sheet is loaded as well, so damage is caught whether it shows when the workbook is
    // opened or only when a sheet is read.
    try {
        const Workbook workbook(path);
        for (int i = 0; i < workbook.sheet_count(); ++i) {
            workbook.sheet(i);
        }
    } catch (const WorkbookError& error) {
        // Exceptions of other types are not caught here; they leave the test and fail it.
        return error.message();
    }
    return {};
}

HandmadeWorkbook with_sheet(const std::string& content)
{
    HandmadeWorkbook handmade;
    handmade.sheets = {{"Blatt", content}};
    return handmade;
}

// A little-endian 32-bit field.
void patch_u32(QByteArray& bytes, qsizetype at, quint32 value)
{
    // Writes the least significant byte first: 3,000,000,000 is 0xB2D05E00 and lands as 00 5E D0
    // B2.
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace

TEST(WorkbookErrors, EveryBadFileGivesAGermanMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("mappe.xlsx");
    // Eight header bytes followed by 1024 zero bytes; the password case appends the UTF-16 stream
    // name to this.
    const QByteArray cfb = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(1024, '\0');
    const QString encrypted_name = QStringLiteral("EncryptedPackage");
    // The stream name as raw UTF-16 code units, two bytes per character in host byte order.
    const QByteArray encrypted_utf16(reinterpret_cast<const char*>(encrypted_name.utf16()), encrypted_name.size() * 2);

    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message_part;
    };
    const Case cases[] = {
        {"missing file", [] {}, "wurde nicht gefunden"},
        {"text file", [&] { write_bytes(file, "Rechnungsnummer;Datum\n1;2024-01-15\n"); }, "keine Excel-Arbeitsmappe"},
        {"empty file", [&] { write_bytes(file, ""); }, "keine Excel-Arbeitsmappe"},
        {"old .xls", [&] { write_bytes(file, cfb); }, "alten Excel-Format (.xls)"},
        {"password-protected", [&] { write_bytes(file, cfb + encrypted_utf16 + QByteArray(64, '\0')); },
         "Kennwort geschützt"},
        {"truncated zip",
         [&] {
             // The first 200 bytes of a valid zip keep the start of the first entry but lose the
             // rest of the archive, including the central directory.
             with_sheet("<sheetData/>").write(file);
             write_bytes(file, read_bytes(file).left(200));
         },
         "beschädigt"},
        {"zip without a workbook", [&] { tabulon::test::write_zip(file, {{"word/document.xml", "<w/>"}}); },
         "enthält keine Excel-Arbeitsmappe"},
        {"no worksheet", [&] { HandmadeWorkbook().write(file); },
         "enthält kein Tabellenblatt"},
        {"sheet part missing",
         [&] {
             // The workbook relationships still point at sheet1.xml after that entry is removed.
             auto parts = with_sheet("<sheetData/>").parts();
             std::erase_if(parts, [](const auto& part) { return part.first == "xl/worksheets/sheet1.xml"; });
             tabulon::test::write_zip(file, parts);
         },
         "beschädigt"},
        {"malformed XML", [&] { with_sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>").write(file); },
         "beschädigt"},
        {"document type declaration",
         [&] {
             HandmadeWorkbook handmade = with_sheet("<sheetData/>");
             // This part replaces the generated shared strings through ZIP_FL_OVERWRITE;
             // shared_strings is set only so that the relationship to the part is written. Its
             // entities expand tenfold per level, and any document type declaration must be
             // refused.
             handmade.extra_parts = {{"xl/sharedStrings.xml",
                                      R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa">)"
                                      R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><sst><si><t>&b;</t></si></sst>)"}};
             handmade.shared_strings = "<si><t>x</t></si>";
             handmade.write(file);
         },
         "Dokumenttyp"},
        {"external entity",
         [&] {
             HandmadeWorkbook handmade = with_sheet("<sheetData/>");
             // A worksheet with a SYSTEM document type must be refused with the same message as
             // the inline one.
             handmade.extra_parts = {
                 {"xl/worksheets/sheet1.xml",
                  R"(<?xml version="1.0"?><!DOCTYPE worksheet SYSTEM "http://127.0.0.1:9/x.dtd"><worksheet/>)"}};
             handmade.write(file);
         },
         "Dokumenttyp"},
        {"zip bomb",
         [&] {
             // Claims a sheet of 3 GB: refused before a byte is inflated.
             with_sheet("<sheetData/>").write(file);
             QByteArray bytes = read_bytes(file);
             const QByteArray name = "xl/worksheets/sheet1.xml";
             // Both central directory headers (name at offset 46, uncompressed size at 24) and
             // local headers (name at 30, size at 22) are searched, and only the entries for
             // sheet1.xml are patched, so every place the size is stored claims the same 3 GB.
             for (const QByteArray& signature : {QByteArray("PK\x01\x02", 4), QByteArray("PK\x03\x04", 4)}) {
                 for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
                     const bool central = signature[2] == '\x01';
                     const qsizetype name_at = at + (central ? 46 : 30);
                     if (bytes.mid(name_at, name.size()) == name) {
                         // 3,000,000,000 bytes is about eleven times the limit of 268,435,456
                         // bytes (256 MB).
                         patch_u32(bytes, at + (central ? 24 : 22), 3'000'000'000U);
                     }
                 }
             }
             write_bytes(file, bytes);
         },
         "größer als 256 MB"},
    };
    for (const auto& c : cases) {
        // Removing the file first keeps a previous case's file from deciding this case.
        QFile::remove(file);
        c.make();
        const QString message = failure_of(file);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message_part))) << c.what << ": " << message.toStdString();
        // inspect_workbook must reject every file that exists; only the missing-file case skips
        // this check.
        if (QFile::exists(file)) {
            EXPECT_THROW(inspect_workbook(file), WorkbookError) << c.what;
        }
    }
}

TEST(WorkbookErrors, DamagedPartsAreNoticedWhereverTheyAre)
{
    // Each part of a good package cut in half: always a WorkbookError, never a crash.
    QTemporaryDir dir;
    HandmadeWorkbook good = with_sheet(R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData>)");
    good.shared_strings = "<si><t>Text</t></si>";
    good.styles = R"(<cellXfs count="1"><xf numFmtId="14"/></cellXfs>)";
    const auto parts = good.parts();
    // The good package has six parts: the package relationships, one sheet, shared strings,
    // styles, the workbook and its relationships; each copy has exactly one of them cut to half
    // its length.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto damaged = parts;
        damaged[i].second.resize(damaged[i].second.size() / 2);
        // One file per part index, so each damaged package is written and opened separately.
        const QString file = dir.filePath(QString::number(i) + ".xlsx");
        tabulon::test::write_zip(file, damaged);
        EXPECT_FALSE(failure_of(file).isEmpty()) << parts[i].first;
    }
}
