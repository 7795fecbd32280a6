// The rules behind the window, called without one.

#include "tabulon_gui/command_line.h"
#include "tabulon_gui/company_selection.h"
#include "tabulon_gui/conversion_refusal.h"
#include "tabulon_gui/header_bar.h"
#include "tabulon_gui/sheet_list.h"
#include "tabulon_gui/window_options.h"
#include "workbook_files.h"

#include "log_capture.h"
#include "platform/yaml_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace tabulon::test {

namespace {

// Writes the bytes unchanged, with no newline added.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An unreadable file reads as "<fehlt>", so missing content shows plainly in a failure message.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

}  // namespace

// The mapped sheet is chosen only on an exact, case-sensitive match. Without a match, a one-sheet
// workbook selects its only sheet and any other falls back to all sheets. Entries are always the
// all-sheets entry followed by the workbook's sheets in order.
TEST(SheetListTest, PreselectsTheMappedSheetOnlyWhenTheWorkbookHasItExactly)
{
    const struct {
        QStringList sheets;
        QString mapped;
        QString selected;
    } cases[] = {
        {{"Tabelle1"}, "Rechnung", "Tabelle1"},
        {{"Rechnung", "Daten"}, "Rechnung", "Rechnung"},
        {{"rechnung", "Daten"}, "Rechnung", ALL_SHEETS},
        {{"Daten", "Rechnung"}, "", ALL_SHEETS},
        {{"Daten", "Rechnung"}, "Fehlt", ALL_SHEETS},
        {{}, "Rechnung", ALL_SHEETS},
        {{"Rechnung"}, "", "Rechnung"},
    };
    for (const auto& c : cases) {
        const SheetList list = SheetList::choose(c.sheets, c.mapped);
        EXPECT_EQ(list.entries, QStringList{ALL_SHEETS} + c.sheets);
        EXPECT_EQ(list.selected, c.selected) << c.sheets.join(',').toStdString() << " / " << c.mapped.toStdString();
    }
}

TEST(SheetListTest, ReadsOnlyExistingXlsxAndXlsmFilesAndWarnsAboutBrokenOnes)
{
    QTemporaryDir dir;
    const QString mapping = dir.filePath("excel_mapping.yaml");
    write(mapping, "sheet: '  Daten  '\n");
    write_sheets(dir.filePath("gut.XLSM"), {"Rechnung", "Daten"});
    write_sheets(dir.filePath("alt.xls"), {"Rechnung", "Daten"});
    write(dir.filePath("kaputt.xlsx"), "kein Zip");
    LogCapture log;

    // Spaces around the path and around the mapped name are trimmed, and the .XLSM extension
    // matches regardless of case.
    EXPECT_EQ(SheetList::for_workbook("  " + dir.filePath("gut.XLSM") + " ", mapping).selected, "Daten");
    EXPECT_THAT(SheetList::for_workbook(dir.filePath("gut.XLSM"), mapping).entries,
                ElementsAre(ALL_SHEETS, "Rechnung", "Daten"));
    // An .xls file, a missing file, an empty path and a file that is not a zip each give only the
    // all-sheets entry.
    for (const QString& name : {QString("alt.xls"), QString("fehlt.xlsx"), QString(), QString("kaputt.xlsx")}) {
        const SheetList list = SheetList::for_workbook(name.isEmpty() ? name : dir.filePath(name), mapping);
        EXPECT_THAT(list.entries, ElementsAre(ALL_SHEETS)) << name.toStdString();
        EXPECT_EQ(list.selected, ALL_SHEETS);
    }
    // Of these, only the broken .xlsx produces the warning, and only once.
    const QStringList warnings = log.starting_with("WARNING: Blattnamen konnten nicht gelesen werden: ");
    EXPECT_EQ(warnings.size(), 1) << log.lines().join('\n').toStdString();
}

TEST(SheetListTest, MappingSheetIsEmptyForMissingBrokenOrSheetlessFiles)
{
    QTemporaryDir dir;
    const struct {
        const char* content;  // nullptr: no file
        const char* sheet;
    } cases[] = {
        {nullptr, ""}, {"sheet: [", ""}, {"mode: fixed_cells\n", ""}, {"sheet:\n", ""}, {"sheet: ' Rechnung '\n", "Rechnung"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("excel_mapping.yaml");
        QFile::remove(path);
        if (c.content)
            write(path, c.content);
        EXPECT_EQ(_mapping_sheet(path), c.sheet) << (c.content ? c.content : "(keine Datei)");
    }
    // The all-sheets entry, even with spaces around it, becomes an empty sheet for the run; any
    // other name is passed on trimmed.
    EXPECT_EQ(sheet_for_run(" " + ALL_SHEETS + " "), "");
    EXPECT_EQ(sheet_for_run(" Rechnung "), "Rechnung");
}

// A missing file, broken YAML and empty sections all give the defaults: folder eRechnungen in the
// home directory, ZUGFeRD on, XRechnung and e-mail off. An explicit empty folder stays empty, an
// empty format list turns ZUGFeRD off, and the order of formats does not matter.
TEST(WindowOptionsTest, ShowsTheDefaultsForMissingKeysAndBrokenFiles)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("config.yaml");
    const QString home_folder = QDir::homePath() + "/eRechnungen";
    const struct {
        const char* content;  // nullptr: no file
        QString folder;
        bool zugferd, xrechnung, email;
    } cases[] = {
        {nullptr, home_folder, true, false, false},
        {"output: [kaputt", home_folder, true, false, false},
        {"output:\nemail:\n", home_folder, true, false, false},
        {"output:\n  directory: /aus\n  formats: []\nemail:\n  enabled: true\n", "/aus", false, false, true},
        {"output:\n  directory: ''\n  formats: [xrechnung_xml, zugferd]\n", "", true, true, false},
    };
    for (const auto& c : cases) {
        QFile::remove(config);
        if (c.content)
            write(config, c.content);
        const WindowOptions options = WindowOptions::from_config(config);
        EXPECT_EQ(options.output_folder, c.folder) << (c.content ? c.content : "(keine Datei)");
        EXPECT_EQ(options.zugferd, c.zugferd) << (c.content ? c.content : "(keine Datei)");
        EXPECT_EQ(options.xrechnung, c.xrechnung) << (c.content ? c.content : "(keine Datei)");
        EXPECT_EQ(options.email, c.email) << (c.content ? c.content : "(keine Datei)");
    }
}

TEST(WindowOptionsTest, SyncWritesTheWindowsKeysAndKeepsEveryOtherKey)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("firma/config.yaml");
    QDir().mkpath(dir.filePath("firma"));
    write(config,
          "zusatz: {bleibt: 1}\n"
          "seller:\n  name: Müller & Söhne\n  postcode: '01234'\n"
          "output:\n  directory: /alt\n  archive_directory: /woanders\n  filename_pattern: RE_{date}\n"
          "  formats: [zugferd]\n"
          "email:\n  enabled: false\n  smtp_port: 25\n");
    // The fields are output folder, ZUGFeRD, XRechnung and e-mail. Keys come back sorted, and
    // archive_directory is reset to the folder plus /Archiv even though it pointed elsewhere.
    // Formats list only the ticked boxes, and every other key stays, with the postcode '01234'
    // still quoted as a string.
    WindowOptions{"/neu/aus", false, true, true}._sync_config(config);
    EXPECT_EQ(read(config).toStdString(),
              "email:\n  enabled: true\n  smtp_port: 25\n"
              "output:\n  archive_directory: /neu/aus/Archiv\n  directory: /neu/aus\n"
              "  filename_pattern: RE_{date}\n  formats:\n    - xrechnung_xml\n"
              "seller:\n  name: Müller & Söhne\n  postcode: \"01234\"\n"
              "zusatz:\n  bleibt: 1\n");

    // No boxes and an empty folder; a missing file and folder are created.
    const QString fresh = dir.filePath("neu/config.yaml");
    // With an empty folder the archive becomes the relative Archiv, and no ticked box writes an
    // empty formats list. The missing folder neu is created together with the file.
    WindowOptions{"", false, false, false}._sync_config(fresh);
    EXPECT_EQ(read(fresh).toStdString(), "email:\n  enabled: false\noutput:\n  archive_directory: Archiv\n  directory: \"\"\n  formats:\n    []\n");
}

TEST(WindowOptionsTest, SyncRefusesABrokenFileAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("config.yaml");
    write(config, "seller: [kaputt\n");
    const WindowOptions options{"/aus", true, false, false};
    // A file that does not parse raises an exception and keeps its bytes.
    EXPECT_THROW(options._sync_config(config), std::exception);
    EXPECT_EQ(read(config), "seller: [kaputt\n");
}

TEST(CompanySelectionTest, TitleAndSelectorFollowTheActiveCompany)
{
    const std::vector<CompanyEntry> companies{{"alpha", "Alpha"}, {"zwei", "Doppelt"}, {"eins", "Doppelt"}};
    const CompanySelection active = CompanySelection::of(companies, "eins");
    // A doubled name names its folder, so each entry says which company it is.
    EXPECT_THAT(active.labels, ElementsAre("Alpha", "Doppelt (zwei)", "Doppelt (eins)"));
    // The active entry's index, text and title follow it; slug_at maps an index back to its slug
    // and gives nullopt outside 0 to 2.
    EXPECT_EQ(active.current, 2);
    EXPECT_EQ(active.text, "Doppelt (eins)");
    EXPECT_EQ(active.window_title, "Tabulon — Doppelt (eins)");
    EXPECT_EQ(active.slug_at(1), "zwei");
    EXPECT_EQ(active.slug_at(2), "eins");
    EXPECT_EQ(active.slug_at(3), std::nullopt);
    EXPECT_EQ(active.slug_at(-1), std::nullopt);

    const CompanySelection unknown = CompanySelection::of(companies, "weg");
    // An unknown slug still selects the first entry, but the title then names no company. With no
    // companies at all, the index is -1 and the text is empty.
    EXPECT_EQ(unknown.current, 0);
    EXPECT_EQ(unknown.text, "Alpha");
    EXPECT_EQ(unknown.window_title, "Tabulon");
    const CompanySelection none = CompanySelection::of({}, "weg");
    EXPECT_EQ(none.current, -1);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.window_title, "Tabulon");
}

// The cases follow the check's order: empty field (warning), then missing file (critical), then
// the file type before the mapping, so alt.xls with no mapping is refused as no workbook. An
// existing .xlsx then needs the mapping. Contents are not read: "x" passes as a workbook, and
// .XLSM is accepted in capitals.
TEST(ConversionRefusalTest, ChecksWorkbookFieldFileAndMappingInThisOrder)
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath("rechnung.xlsx");
    const QString mapping = dir.filePath("excel_mapping.yaml");
    write(workbook, "x");
    write(mapping, "mode: fixed_cells\n");
    write(dir.filePath("alt.xls"), "x");
    write(dir.filePath("Makros.XLSM"), "x");
    // The file's name in „…“ quotes is put before this text.
    const QString not_a_workbook =
        "ist keine Excel-Arbeitsmappe im Format .xlsx oder .xlsm.\nBitte die Rechnung in Excel als .xlsx speichern und "
        "diese Datei wählen.";
    const QString missing_mapping = dir.filePath("fehlt.yaml");
    using Kind = ConversionRefusal::Kind;
    const struct {
        QString workbook;
        QString mapping;
        std::optional<Kind> kind;
        QString title;
        QString text;
    } cases[] = {
        {"", missing_mapping, Kind::Warning, "Keine Datei", "Bitte wählen Sie eine Excel-Datei aus."},
        {dir.filePath("weg.xlsx"), missing_mapping, Kind::Critical, "Datei fehlt",
         "Datei nicht gefunden:\n" + dir.filePath("weg.xlsx")},
        {workbook, missing_mapping, Kind::Warning, "Kein Mapping vorhanden",
         "Für diese Firma wurde noch kein Excel-Mapping konfiguriert.\n\n→ Einstellungen … → Reiter 'Mapping'\n"
         "  Dort tragen Sie die Zelladressen Ihrer Rechnung ein."},
        {dir.filePath("alt.xls"), missing_mapping, Kind::Warning, "Keine Excel-Arbeitsmappe", "„alt.xls“ " + not_a_workbook},
        {dir.path(), mapping, std::nullopt, "", ""},
        {dir.filePath("Makros.XLSM"), mapping, std::nullopt, "", ""},
        {workbook, mapping, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const auto refusal = ConversionRefusal::check(c.workbook, c.mapping);
        ASSERT_EQ(refusal.has_value(), c.kind.has_value()) << c.workbook.toStdString();
        if (!refusal)
            continue;
        EXPECT_EQ(refusal->kind, *c.kind);
        EXPECT_EQ(refusal->title, c.title);
        EXPECT_EQ(refusal->text, c.text);
    }
}

// --excel beats a bare argument, also in the --excel= form, and an empty --excel value falls back
// to the bare one. After --, a leading dash is part of a path, and a path need not exist. A bare
// .xml or .pdf, in any letter case, is the invoice, even alongside --excel.
TEST(CommandLineTest, InitialWorkbookPrefersANonEmptyExcelOptionAndABareXmlOrPdfIsAnInvoice)
{
    const struct {
        QStringList arguments;
        QString workbook;
        QString invoice = {};
    } cases[] = {
        {{"--excel", "C:/Rechnung 1.xlsx", "b.xlsx"}, "C:/Rechnung 1.xlsx"},
        {{"b.xlsx", "--excel=a.xlsx"}, "a.xlsx"},
        {{"--excel", "", "b.xlsx"}, "b.xlsx"},
        {{"--", "-seltsam.xlsx"}, "-seltsam.xlsx"},
        {{"/gibt/es/nicht.xlsx"}, "/gibt/es/nicht.xlsx"},
        {{}, ""},
        {{"Eingang/RE-7.XML"}, "", "Eingang/RE-7.XML"},
        {{"--excel", "a.xlsx", "zugferd.pdf"}, "a.xlsx", "zugferd.pdf"},
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
        EXPECT_FALSE(line.help);
        EXPECT_EQ(line.initial_workbook(), c.workbook) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.initial_invoice(), c.invoice) << c.arguments.join(' ').toStdString();
    }
}

// Help wins when it comes before an unknown option or after a path. --help right after --excel is
// taken as the missing path, and a second bare path is surplus.
TEST(CommandLineTest, HelpEndsTheParseAndBadLinesAreErrors)
{
    EXPECT_TRUE(CommandLine::parse({"-h", "--unbekannt"}).help);
    EXPECT_TRUE(CommandLine::parse({"a.xlsx", "--help"}).help);
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"--unbekannt"}, "unbekannte Option: --unbekannt"},
        {{"-x", "a.xlsx"}, "unbekannte Option: -x"},
        {{"--excel"}, "Option --excel erwartet einen Pfad"},
        {{"--excel", "--help"}, "Option --excel erwartet einen Pfad"},
        {{"a.xlsx", "b.xlsx"}, "überzähliges Argument: b.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::parse(c.arguments).error, c.error);
}

TEST(HeaderLogoTest, TakesTheFirstExistingCandidateScaledToHeightOrNone)
{
    QTemporaryDir dir;
    const QString shipped = QStringLiteral(TABULON_SOURCE_DIR "/resources/assets/logo.png");
    const QString missing = dir.filePath("fehlt.png");
    const QString broken = dir.filePath("kaputt.png");
    write(broken, "kein Bild");
    QImage wide(300, 100, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    const QString wide_path = dir.filePath("breit.png");
    ASSERT_TRUE(wide.save(wide_path));

    struct Case {
        QStringList candidates;
        QSize expected;  // empty: no logo, the header is drawn without one
    };
    // The first existing candidate decides, and a broken image there gives no logo rather than
    // trying the next. The image is scaled to height 80 keeping its aspect, so 300×100 becomes
    // 240×80, and transparency is kept.
    const Case cases[] = {
        {{shipped}, {80, 80}},
        {{missing, wide_path}, {240, 80}},
        {{broken, shipped}, {}},
        {{missing}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const QPixmap logo = _load_logo(c.candidates, 80);
        EXPECT_EQ(logo.isNull() ? QSize() : logo.size(), c.expected) << c.candidates.join(", ").toStdString();
        if (!logo.isNull()) {
            EXPECT_TRUE(logo.hasAlphaChannel());
        }
    }
}

}  // namespace tabulon::test
