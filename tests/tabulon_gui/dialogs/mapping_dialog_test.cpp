/*
 * Drives the mapping dialog through its real widgets. Each test writes a mapping file, or none,
 * under the temporary company folder and opens the dialog on it with the harness's scripted
 * message boxes and desktop. It then fills entries by object name, clicks buttons by their text,
 * and checks the YAML written back, the boxes shown and the preview labels. MappingDialogTest
 * keeps the open dialog in a QPointer, so a test can wait for the dialog to close itself after a
 * save and TearDown can delete whatever is still open. The preview tests wait on the status label
 * while reads run on other threads, and HeldReads can stop one read so that the order of results
 * can be checked. Two plain tests exercise MappingValues and mapping_is_unwritten with no window.
 */
#include "dialog_harness.h"

#include "company_files.h"

#include "excel_reader/excel_mapping.h"
#include "tabulon_gui/entry_table.h"
#include "tabulon_gui/mapping_dialog.h"
#include "tabulon_gui/proposal_form.h"

#include "platform/excel_automation.h"
#include "two_rate_workbook.h"
#include "xlsx_builder.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <optional>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// The mapping dialog on a file of its own, over the main window's seams.
class MappingDialogTest : public DialogHarness
{
protected:
    // Every open and every read-back in a test uses this one path, so a second open in the same
    // test sees what the first save wrote; the attachment test also relies on its folder, "firma",
    // as the base of relative file names.
    QString path() const { return temp(QStringLiteral("firma/excel_mapping.yaml")); }

    // The content is written only when it is non-null. Both `{}` and QByteArray() are null, so
    // those calls open the dialog with no file at all, or on whatever an earlier save in the same
    // test left; an empty literal would instead write an empty file.
    MappingDialog* open_mapping(const QByteArray& content, const QString& workbook = QString(),
                                ExcelAutomationFactory automation = {})
    {
        if (!content.isNull())
            write(path(), content);
        // open may return null, as the tests with unreadable files expect. Keeping the result in
        // the QPointer lets later checks tell whether the dialog has destroyed itself.
        dialog_ = MappingDialog::open(nullptr, path(), boxes, desktop, workbook, std::move(automation));
        return dialog_;
    }
    // Once the dialog has deleted itself, data() is null and the delete does nothing, so tests may
    // leave a dialog open or closed.
    void TearDown() override { delete dialog_.data(); }

    // The object names of the three radio buttons are "mode." followed by the mode key, e.g.
    // "mode.named_ranges".
    void choose_mode(const char* mode)
    {
        // On the indicator: a radio button only takes clicks on its indicator and text.
        auto* button = field<QRadioButton>(dialog_, (QByteArray("mode.") + mode).constData());
        // QTest::mouseClick defaults to the widget's centre. This point, 6 pixels from the left
        // and halfway down, is what puts the click on the indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    void choose_tax(const QString& code)
    {
        // The combo box keeps the tax codes as item data.
        auto* tax = field<QComboBox>(dialog_, "tax");
        // findData gives -1 for a code that is not listed, and setCurrentIndex(-1) leaves no
        // current item, so a mistyped code clears the choice instead of failing here.
        tax->setCurrentIndex(tax->findData(code));
    }
    // Parses the file afresh on each call, so it always reflects the latest save.
    YAML::Node saved() { return yaml(path()); }

    // Null once the dialog has been destroyed; tests wait on this to see that a save or a leave
    // closed it.
    QPointer<MappingDialog> dialog_;
};

// The 30 entries that the mode switches on and off.
QStringList mode_entries()
{
    // Object names are the keys with a prefix: header fields under "fields.", line columns under
    // "columns.". Together with the three line-range entries these must number exactly 30, as the
    // first test asserts, so adding to HEADER_FIELDS or LINE_COLUMNS means changing that count.
    QStringList names;
    for (const FormField& field : HEADER_FIELDS)
        names << QStringLiteral("fields.") + QLatin1String(field.key);
    for (const FormField& column : LINE_COLUMNS)
        names << QStringLiteral("columns.") + QLatin1String(column.key);
    names << QStringLiteral("line_items_table") << QStringLiteral("start_row") << QStringLiteral("end_row");
    return names;
}

// The further entries that follow the same mode rule: header fields, line columns and the rows of
// several discounts and surcharges.
QStringList more_mode_entries()
{
    // The term lists share the "fields." and "columns." prefixes with the basic lists, so their
    // names differ only by key. The discount rows nest under "allowances_charges.", and their
    // columns under "allowances_charges.columns.". The first test dereferences findChild on every
    // name here, so each must exist as a QLineEdit.
    QStringList names;
    for (const FormField& field : MORE_HEADER_FIELDS)
        names << QStringLiteral("fields.") + QLatin1String(field.key);
    for (const FormField& column : MORE_LINE_COLUMNS)
        names << QStringLiteral("columns.") + QLatin1String(column.key);
    for (const FormField& column : ALLOWANCE_CHARGE_COLUMNS)
        names << QStringLiteral("allowances_charges.columns.") + QLatin1String(column.key);
    for (const FormField& field : TERM_HEADER_FIELDS)
        names << QStringLiteral("fields.") + QLatin1String(field.key);
    for (const FormField& column : TERM_LINE_COLUMNS)
        names << QStringLiteral("columns.") + QLatin1String(column.key);
    for (const char* key : {"table", "start_row", "end_row"})
        names << QStringLiteral("allowances_charges.") + QLatin1String(key);
    return names;
}

// Lets a preview read wait in its recalculation step, where a conversion would ask Excel, until
// the test releases it: so a test can start a newer preview while an older read still runs.
class HeldReads
{
public:
    // The next read that reaches the recalculation waits there.
    void hold_next() { hold_next_ = true; }

    // Each call of the returned factory stands for one read's recalculation step. It always
    // returns an empty pointer, so only its timing matters.
    ExcelAutomationFactory factory()
    {
        return [this] {
            // exchange(false) reads and clears the flag in one step, so only one read can take the
            // hold even when two reads reach this point at once.
            if (hold_next_.exchange(false)) {
                // Stored before blocking, so the test can see through held() that the read is now
                // waiting.
                held_ = QThread::currentThread();
                // The semaphore starts with no permits, so this blocks until release() adds one.
                gate_.acquire();
            }
            return std::unique_ptr<ExcelAutomation>();
        };
    }

    // The thread of the read that waits, once it does; null before.
    QThread* held() const { return held_; }

    // Lets the waiting read go on and gives its thread, which deletes itself when done.
    QPointer<QThread> release()
    {
        // Clearing held_ here makes a second release return null and lets held() read null until
        // the next hold is taken. Call it only after held() is non-null: a release with no waiting
        // read still adds a permit, and the next held read would then pass without stopping.
        QPointer<QThread> thread(held_.exchange(nullptr));
        // Wakes the waiting read; the QPointer lets the caller watch for that thread's deletion.
        gate_.release();
        return thread;
    }

private:
    // Set by hold_next on the test thread and cleared by a read thread, hence atomic.
    std::atomic<bool> hold_next_{false};
    // Written by the read thread and read by the test thread.
    std::atomic<QThread*> held_{nullptr};
    // Counts permits; acquire in the factory waits for release().
    QSemaphore gate_;
};

// The text at a path of keys; nothing when a key on the way is missing.
std::optional<QString> text_at(const YAML::Node& root, std::initializer_list<const char*> path)
{
    // Each step below rebinds node with reset(). Plain assignment of a YAML::Node assigns into the
    // node it refers to, which would overwrite content inside root.
    YAML::Node node = root;
    for (const char* key : path) {
        // Meeting a scalar or a sequence before the last key ends the walk with nothing.
        if (!node.IsMap())
            return std::nullopt;
        // Looking up through a const copy uses the const operator[], which only reads and never
        // adds the key to the map.
        const YAML::Node parent = node;
        const YAML::Node child = parent[key];
        if (!child.IsDefined())
            return std::nullopt;
        node.reset(child);
    }
    // Only a scalar at the end yields text: a path that stops at a map or a sequence, such as
    // {"fields"} alone, gives nothing.
    if (!node.IsDefined() || !node.IsScalar())
        return std::nullopt;
    return QString::fromStdString(node.Scalar());
}

}  // namespace

// Opens with no mapping file, so every entry starts empty and fixed cells is the chosen mode.
TEST_F(MappingDialogTest, TheModeSwitchesExactlyTheFieldEntriesAndItsTexts)
{
    MappingDialog* dialog = open_mapping({});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Excel-Mapping konfigurieren"));
    EXPECT_TRUE(field<QRadioButton>(dialog, "mode.fixed_cells")->isChecked());
    // Guards the length of mode_entries, so a list that silently grows or shrinks fails here
    // instead of leaving entries unchecked.
    ASSERT_EQ(mode_entries().size(), 30);
    struct Case {
        const char* mode;
        bool editable;
        const char* heading;
        // What an empty sheet means, as the reader takes it: the active sheet, not the first one;
        // with names the sheet they point at is read and printed.
        const char* sheet_hint;
    };
    // The keyword scan and fixed cells share this hint; only the named-range mode explains the
    // sheet differently.
    const char* active_sheet = "(leer = das Blatt, das beim letzten Speichern in Excel aktiv war, wenn im Hauptfenster "
                               "keines gewählt ist – dieses Blatt wird auch als PDF exportiert)";
    const Case cases[] = {
        {"keyword_scan", false, "Kopfdaten – (automatische Erkennung, keine Eingabe nötig):", active_sheet},
        {"named_ranges", true, "Kopfdaten – Benannte Bereiche (Excel-Name, z.B. RechnungsNr):",
         "(nur für Positionen in Zeilen ohne Excel-Tabelle; leer = das beim letzten Speichern aktive Blatt – als PDF "
         "exportiert wird das Blatt, auf das die Namen zeigen)"},
        {"fixed_cells", true, "Kopfdaten – Zelladressen (z.B. B5, D12):", active_sheet},
    };
    // Typed once before the loop; the check at the end of each round shows that switching modes
    // keeps the text even while the entry is disabled.
    type(dialog, "fields.invoice_number", QStringLiteral("B2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        choose_mode(c.mode);
        // findChild is dereferenced without a null check, so a missing name crashes the test
        // instead of failing it.
        for (const QString& name : mode_entries() + more_mode_entries())
            EXPECT_EQ(dialog->findChild<QLineEdit*>(name)->isEnabled(), c.editable) << name.toStdString();
        // What applies to every invoice whatever the mode: sheet, tax, fixed type and notes.
        EXPECT_TRUE(field(dialog, "sheet")->isEnabled());
        EXPECT_TRUE(field<QComboBox>(dialog, "tax")->isEnabled());
        EXPECT_TRUE(field<QComboBox>(dialog, "document_type")->isEnabled());
        EXPECT_TRUE(field<QWidget>(dialog, "notes")->isEnabled());
        EXPECT_TRUE(field<QWidget>(dialog, "tax.exemptions")->isEnabled());
        // The heading is found by its text among all labels of the dialog.
        bool heading_shown = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            heading_shown |= label->text() == QString::fromUtf8(c.heading);
        EXPECT_TRUE(heading_shown);
        EXPECT_EQ(field<QLabel>(dialog, "sheet.hint")->text(), QString::fromUtf8(c.sheet_hint));
        EXPECT_EQ(field(dialog, "fields.invoice_number")->text(), QStringLiteral("B2"));
    }
}

// QByteArray() is null, so no file is written before opening.
TEST_F(MappingDialogTest, NoFileOpensEmptyAndSavesTheMinimalMapping)
{
    MappingDialog* dialog = open_mapping(QByteArray());
    ASSERT_NE(dialog, nullptr);
    // With no file the tax choice starts on the code "S".
    EXPECT_EQ(field<QComboBox>(dialog, "tax")->currentData().toString(), QStringLiteral("S"));
    click(dialog, QStringLiteral("Speichern"));
    // The exact bytes fix the format: keys in alphabetical order, an empty fields map written as
    // {} on its own line, and an unset sheet as ~.
    EXPECT_EQ(read(path()).toStdString(), std::string("fields:\n  {}\nmode: fixed_cells\nsheet: ~\ntax:\n  category: S\n"));
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Mapping wurde gespeichert."));
    // A successful save closes the dialog and destroys it, which nulls dialog_.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));
}

// In named_ranges mode the header entries are filled from the named_ranges section, not from
// fields: the invoice number shows RechnungsNr, not Z99.
TEST_F(MappingDialogTest, ALoadEditSaveRoundTripWritesTheFormAndKeepsUnknownKeys)
{
    MappingDialog* dialog = open_mapping(R"(mode: named_ranges
sheet: Rechnung
named_ranges:
  invoice_number: RechnungsNr
  eigenes_feld: KundeLand
fields:
  invoice_number: Z99
  eigenes_feld: C7
line_items_table: Positionen
line_items:
  start_row: 12
  end_row: auto
  columns:
    description: B
    vat_rate: H
tax:
  category: ' ae '
  exemption_reason: Steuerschuldnerschaft des Leistungsempfängers
  exemption_code: VATEX-EU-AE
  eigener_steuerschluessel: bleibt
eigener_schluessel:
  - eins
  - zwei
)");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(field<QRadioButton>(dialog, "mode.named_ranges")->isChecked());
    EXPECT_EQ(field(dialog, "fields.invoice_number")->text(), QStringLiteral("RechnungsNr"));
    EXPECT_EQ(field(dialog, "line_items_table")->text(), QStringLiteral("Positionen"));
    EXPECT_EQ(field(dialog, "start_row")->text(), QStringLiteral("12"));
    // An end row of "auto" opens as an empty entry.
    EXPECT_EQ(field(dialog, "end_row")->text(), QString());
    // The category ' ae ' is trimmed and upper-cased to the listed code AE.
    EXPECT_EQ(field<QComboBox>(dialog, "tax")->currentData().toString(), QStringLiteral("AE"));

    // The names shown are no cell addresses: fixed cells refuse them, naming the field.
    choose_mode("fixed_cells");
    // Switching to fixed cells keeps the names in the entries, and the save then refuses them.
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Mapping nicht gespeichert")});
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("„Rechnungsnummer“: „RechnungsNr“ ist keine Zelladresse")));
    // After a refused save the file still holds its original named_ranges section.
    EXPECT_TRUE(read(path()).contains("named_ranges"));

    // Cleared so that the next titles check sees only the boxes of the second save.
    boxes.shown.clear();
    // An absolute address with $ signs and a lower-case one (b10) are both accepted as cells, and
    // the spaces around " 40 " are dropped, as the saved end_row of 40 shows.
    type(dialog, "fields.invoice_number", QStringLiteral("$F$3"));
    type(dialog, "fields.buyer_name", QStringLiteral("b10"));
    type(dialog, "columns.quantity", QStringLiteral("C"));
    type(dialog, "end_row", QStringLiteral(" 40 "));
    type(dialog, "sheet", QStringLiteral(" Rechnung "));
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});

    const YAML::Node mapping = saved();
    EXPECT_EQ(text(mapping["mode"]), QStringLiteral("fixed_cells"));
    // The sheet name is written with its surrounding spaces as typed.
    EXPECT_EQ(text(mapping["sheet"]), QStringLiteral(" Rechnung "));
    // A key the form has no row for stays where it was (it would otherwise vanish unseen).
    EXPECT_EQ(mapping["fields"].size(), 3u);
    EXPECT_EQ(text(mapping["fields"]["eigenes_feld"]), QStringLiteral("C7"));
    EXPECT_EQ(text(mapping["fields"]["invoice_number"]), QStringLiteral("$F$3"));
    EXPECT_EQ(text(mapping["fields"]["buyer_name"]), QStringLiteral("b10"));
    // Leaving named_ranges mode removes that section and the line-item table name from the file.
    EXPECT_FALSE(mapping["named_ranges"]);
    EXPECT_FALSE(mapping["line_items_table"]);
    EXPECT_EQ(mapping["line_items"]["start_row"].as<int>(), 12);
    EXPECT_EQ(mapping["line_items"]["end_row"].as<int>(), 40);
    // The two columns from the file plus the newly typed quantity.
    EXPECT_EQ(mapping["line_items"]["columns"].size(), 3u);
    EXPECT_EQ(text(mapping["line_items"]["columns"]["vat_rate"]), QStringLiteral("H"));
    EXPECT_EQ(text(mapping["tax"]["category"]), QStringLiteral("AE"));
    EXPECT_EQ(text(mapping["tax"]["exemption_code"]), QStringLiteral("VATEX-EU-AE"));
    EXPECT_EQ(text(mapping["tax"]["eigener_steuerschluessel"]), QStringLiteral("bleibt"));
    EXPECT_EQ(mapping["eigener_schluessel"].size(), 2u);
}

// Every case opens the same file with an AE exemption and then changes only the first row, the
// description column and the tax code.
TEST_F(MappingDialogTest, LinesAndTaxAreWrittenAsTheFormSays)
{
    struct Case {
        const char* name;
        const char* start_row;
        const char* description_column;
        const char* tax;
        QByteArray expected;
    };
    // The exemption code and reason survive when the code becomes E, but choosing S drops them, as
    // the third expected text shows.
    const QByteArray tax_ae = "tax:\n  category: AE\n  exemption_code: VATEX-EU-AE\n  exemption_reason: Grund\n";
    // With only a column, start_row is written as 1 and end_row as auto. With only a first row, an
    // empty columns map is still written. With neither, no line_items section appears at all.
    const Case cases[] = {
        {"only columns", "", "B", "AE",
         "fields:\n  {}\nline_items:\n  columns:\n    description: B\n  end_row: auto\n  start_row: 1\nmode: fixed_cells\n"
         "sheet: ~\n" + tax_ae},
        {"only the first row", "9", "", "E",
         "fields:\n  {}\nline_items:\n  columns:\n    {}\n  end_row: auto\n  start_row: 9\nmode: fixed_cells\nsheet: ~\n"
         "tax:\n  category: E\n  exemption_code: VATEX-EU-AE\n  exemption_reason: Grund\n"},
        {"neither, and back to S", "", "", "S", "fields:\n  {}\nmode: fixed_cells\nsheet: ~\ntax:\n  category: S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappingDialog* dialog = open_mapping(tax_ae);
        ASSERT_NE(dialog, nullptr);
        type(dialog, "start_row", QString::fromLatin1(c.start_row));
        type(dialog, "columns.description", QString::fromLatin1(c.description_column));
        choose_tax(QString::fromLatin1(c.tax));
        click(dialog, QStringLiteral("Speichern"));
        EXPECT_EQ(read(path()).toStdString(), c.expected.toStdString());
        // Waits for the saved dialog to go before the next round reassigns dialog_; TearDown
        // deletes only the dialog the pointer holds last.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));
    }
}

// Each case puts one bad value into a fresh dialog over the same file. The save must be refused by
// a single box parented to the dialog and naming the field and the value, the file must stay byte
// for byte, and the dialog must stay open.
TEST_F(MappingDialogTest, ValuesThatAreNoRowsColumnsOrCellsAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* field;
        const char* value;
        const char* named;
    };
    // Rows start at 1, so "0" is refused like non-numbers. A cell must be one address without
    // spaces or ranges, and a column only letters: "$E" is refused although "$F$3" passes as a
    // cell. The last case is a valid column with no first row for its section.
    const Case cases[] = {
        {"start_row", "zwölf", "„Erste Datenzeile“: „zwölf“"},
        {"start_row", "0", "„Erste Datenzeile“: „0“"},
        {"end_row", "1.5", "„Letzte Datenzeile“: „1.5“"},
        {"fields.due_date", "B 5", "„Fälligkeitsdatum“: „B 5“"},
        {"fields.net_total", "B5:B6", "„Nettobetrag“: „B5:B6“"},
        {"columns.unit_price", "5", "Spalte „Einzelpreis“: „5“"},
        {"columns.unit_price", "$E", "Spalte „Einzelpreis“: „$E“"},
        {"fields.prepaid_amount", "G42:G43", "„Bereits gezahlt (Anzahlung)“: „G42:G43“"},
        {"columns.vat_rate", "7", "Spalte „MwSt.-Satz % je Position“: „7“"},
        {"allowances_charges.end_row", "letzte", "„Rabatte/Zuschläge: Letzte Zeile“: „letzte“"},
        {"allowances_charges.columns.amount", "G-", "Spalte „Rabatte/Zuschläge: Betrag (Rabatt negativ)“: „G-“"},
        {"allowances_charges.columns.amount", "G", "„Rabatte/Zuschläge“: Bitte die erste Zeile angeben."},
    };
    // The starting file, compared byte for byte after each refused save.
    const QByteArray original = "mode: fixed_cells\nfields:\n  invoice_number: B1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        boxes.shown.clear();
        MappingDialog* dialog = open_mapping(original);
        ASSERT_NE(dialog, nullptr);
        type(dialog, c.field, QString::fromUtf8(c.value));
        click(dialog, QStringLiteral("Speichern"));
        EXPECT_EQ(read(path()), original);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].parent, dialog);
        EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromUtf8(c.named))) << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(dialog_.isNull());
        // A refused save leaves the dialog open, so each round deletes it itself before the next
        // open replaces dialog_.
        delete dialog_.data();
    }
}

// The unclosed bracket makes the YAML unparseable.
TEST_F(MappingDialogTest, AnUnparsableFileIsReportedAndOnlyReplacedWhenTheEmptyFormIsSaved)
{
    const QByteArray broken = "mode: fixed_cells\nfields: [kaputt\n";
    // Answering no to the offer leaves the dialog unopened, so open returns null, and the message
    // names a line with "(Zeile ".
    boxes.answers = {false};
    EXPECT_EQ(open_mapping(broken), nullptr);
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Mapping nicht lesbar")});
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("(Zeile ")));

    // Answering yes opens an empty form but touches nothing until Speichern; only then is the
    // broken file replaced.
    boxes.answers = {true};
    MappingDialog* dialog = open_mapping(broken);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field(dialog, "fields.invoice_number")->text(), QString());
    EXPECT_EQ(read(path()), broken);
    type(dialog, "fields.invoice_number", QStringLiteral("B1"));
    click(dialog, QStringLiteral("Speichern"));
    EXPECT_EQ(text(saved()["fields"]["invoice_number"]), QStringLiteral("B1"));
}

// A mapping saved in another encoding is whole, only stored the wrong way: no empty form is
// offered to save over it.
TEST_F(MappingDialogTest, AFileNotInUtf8IsReportedAndNeverStartedAfresh)
{
    // The single byte 0xFC inside the comment on the third line is not valid UTF-8, while the rest
    // of the file is plain YAML.
    const QByteArray ansi = "mode: fixed_cells\nfields:\n  buyer_name: B3 # Kundenname f\xFCr die Anschrift\n";
    // A yes is scripted, yet open still returns null: for this failure no empty form is offered.
    boxes.answers = {true};
    EXPECT_EQ(open_mapping(ansi), nullptr);
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Mapping nicht lesbar")});
    // Shown as a critical box, not as a question, and its text ends by saying that the file will
    // not be overwritten.
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("excel_mapping.yaml“ ist nicht in UTF-8 gespeichert: Zeile 3")))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("Die Datei wird nicht überschrieben.")));
    EXPECT_EQ(read(path()), ansi);
}

// The preview reads the form as it stands: D2 and B1 are typed but never saved, and the file is
// compared unchanged at the end.
TEST_F(MappingDialogTest, ThePreviewReadsTheUnsavedFormAndMarksEmptyFieldsWithTheirCell)
{
    const QString workbook = temp(QStringLiteral("rechnung.xlsx"));
    write_invoice_workbook(workbook);
    MappingDialog* dialog = open_mapping(fixed_cell_mapping().toUtf8(), workbook);
    ASSERT_NE(dialog, nullptr);
    type(dialog, "fields.due_date", QStringLiteral("D2"));
    type(dialog, "fields.invoice_number", QStringLiteral("B1"));
    click(dialog, QStringLiteral("Vorschau …"));

    auto* status = field<QLabel>(dialog, "preview.status");
    // The read runs in the background; the status starts with the workbook's file name once a
    // result is shown, and the wait allows up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„rechnung.xlsx“")); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(field(dialog, "preview.workbook")->text(), workbook);
    auto* fields = field<QTableWidget>(dialog, "preview.fields");
    // Finds a row of the fields table by the label in column 0, or -1 when none has it. Only the
    // invoice number's row is asserted before use; a -1 elsewhere makes item() return null and the
    // test crash.
    const auto row_of = [&](const QString& label) {
        for (int row = 0; row < fields->rowCount(); ++row)
            if (fields->item(row, 0)->text() == label)
                return row;
        return -1;
    };
    const int number = row_of(QStringLiteral("Rechnungsnummer"));
    ASSERT_GE(number, 0);
    // Column 1 holds the value read and column 2 the source of that field in the mapping.
    EXPECT_EQ(fields->item(number, 1)->text(), QStringLiteral("RE-2025-0007"));
    EXPECT_EQ(fields->item(number, 2)->text(), QStringLiteral("Zelle B1"));
    const int due = row_of(QStringLiteral("Fälligkeitsdatum"));
    EXPECT_EQ(fields->item(due, 1)->text(), QStringLiteral("(leer)"));
    EXPECT_EQ(fields->item(due, 2)->text(), QStringLiteral("Zelle D2"));
    // An empty field is shown as "(leer)" on a background other than that of a filled one.
    EXPECT_NE(fields->item(due, 1)->background(), fields->item(number, 1)->background());
    const int order = row_of(QStringLiteral("Bestellreferenz"));
    EXPECT_EQ(fields->item(order, 2)->text(), QStringLiteral("nicht im Mapping eingetragen"));
    EXPECT_EQ(fields->item(row_of(QStringLiteral("Gesamtbetrag")), 1)->text(), QStringLiteral("1898.05"));
    // Two line items are read from this workbook under the fixed-cell mapping.
    EXPECT_EQ(field<QTableView>(dialog, "preview.lines")->model()->rowCount(), 2);

    // The mode as it stands in the form counts, saved or not.
    choose_mode("keyword_scan");
    // A refresh with the form switched to keyword scan now reads no line items, and the source
    // column names the keyword search.
    click(dialog, QStringLiteral("Vorschau aktualisieren"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QStringLiteral(": 0 Positionen")); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(fields->item(row_of(QStringLiteral("Rechnungsnummer")), 2)->text(), QStringLiteral("Schlüsselwort-Suche"));
    // The mode says what it cannot read, in the words a run uses.
    const QString warnings = field<QLabel>(dialog, "preview.warnings")->text();
    EXPECT_TRUE(warnings.contains(QStringLiteral("• Die Schlüsselwort-Erkennung liest keine Positionen und keine "
                                                 "Zahlungsangaben (Fälligkeitsdatum, Zahlungsbedingungen, Skonto, "
                                                 "Zahlungsart, Lastschrift- und Kartendaten) aus der Arbeitsmappe")))
        << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("• Keine Positionen zugeordnet – in der eRechnung steht „Rechnung ")))
        << warnings.toStdString();

    // Previewing writes nothing: not the mapping, not into the output folders.
    EXPECT_EQ(read(path()), fixed_cell_mapping().toUtf8());
    EXPECT_TRUE(boxes.shown.empty());
}

// The file carries the .xlsx name but is no readable workbook.
TEST_F(MappingDialogTest, ThePreviewOfABrokenWorkbookSaysSoInGerman)
{
    const QString workbook = temp(QStringLiteral("kaputt.xlsx"));
    write(workbook, "PK\x03\x04 kein Zip");
    MappingDialog* dialog = open_mapping(fixed_cell_mapping().toUtf8(), workbook);
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("Vorschau …"));
    auto* status = field<QLabel>(dialog, "preview.status");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("Die Vorschau konnte")); }, 30000))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral("kaputt.xlsx")));
    // After a failure the fields table is left with no rows.
    EXPECT_EQ(field<QTableWidget>(dialog, "preview.fields")->rowCount(), 0);
}

// The file uses the further entries, an unknown key in each section, a notes list of plain strings
// and a lower-case category.
TEST_F(MappingDialogTest, TheFurtherEntriesWriteWhatIsFilledRemoveWhatIsEmptiedAndKeepTheRest)
{
    MappingDialog* dialog = open_mapping(R"(mode: fixed_cells
fields:
  invoice_number: B1
  prepaid_amount: G42
  skonto_days: F43
  eigenes_feld: Z1
line_items:
  start_row: 10
  columns:
    description: B
    vat_rate: H
    eigene_spalte: Q
allowances_charges:
  start_row: 45
  end_row: 48
  eigener_schluessel: bleibt
  columns:
    amount: G
    reason: B
document_type: Gutschrift
notes:
  - Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.
tax:
  category: k
  exemptions:
    AE:
      reason: Steuerschuldnerschaft des Leistungsempfängers
      code: VATEX-EU-AE
)");
    ASSERT_NE(dialog, nullptr);
    // A file that uses them opens with them unfolded.
    EXPECT_TRUE(field<QToolButton>(dialog, "more")->isChecked());
    EXPECT_EQ(field(dialog, "fields.prepaid_amount")->text(), QStringLiteral("G42"));
    EXPECT_EQ(field(dialog, "columns.vat_rate")->text(), QStringLiteral("H"));
    EXPECT_EQ(field(dialog, "allowances_charges.end_row")->text(), QStringLiteral("48"));
    EXPECT_EQ(field<QComboBox>(dialog, "document_type")->currentData().toString(), QStringLiteral("Gutschrift"));
    // The lower-case "k" is shown as the code K.
    EXPECT_EQ(field<QComboBox>(dialog, "tax")->currentData().toString(), QStringLiteral("K"));
    EXPECT_EQ(field<EntryTable>(dialog, "notes")->rows().size(), 1);

    // Emptied entries (skonto_days, the rate column, the discount end row) must vanish from the
    // file, and filled ones must appear, while untouched and unknown keys stay.
    const std::pair<const char*, const char*> edits[] = {
        {"fields.skonto_days", ""},          {"fields.period_start", "F15"},
        {"fields.charge_amount", "G37"},     {"columns.vat_rate", ""},
        {"columns.vat_category", "I"},       {"allowances_charges.end_row", ""},
        {"allowances_charges.columns.vat_rate", "H"}, {"tax.exemption_code", "VATEX-EU-IC"},
        {"fields.payment_means_code", "F44"}, {"columns.period_start", "K"},
    };
    for (const auto& [entry, value] : edits)
        type(dialog, entry, QString::fromUtf8(value));
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});

    struct Expected {
        std::initializer_list<const char*> path;
        // The expected values are compared as text, so numbers such as start_row 45 appear as
        // "45".
        const char* value;  // null: the key is not written
    };
    // Besides the edited keys this lists keys that were never set, such as note or base, to show
    // that the save adds no empty entries.
    const Expected expected[] = {
        {{"fields", "skonto_days"}, nullptr},
        {{"fields", "period_start"}, "F15"},
        {{"fields", "charge_amount"}, "G37"},
        {{"fields", "prepaid_amount"}, "G42"},
        {{"fields", "eigenes_feld"}, "Z1"},
        {{"fields", "note"}, nullptr},
        {{"fields", "payment_means_code"}, "F44"},
        {{"line_items", "columns", "period_start"}, "K"},
        {{"line_items", "columns", "period_end"}, nullptr},
        {{"line_items", "columns", "vat_rate"}, nullptr},
        {{"line_items", "columns", "vat_category"}, "I"},
        {{"line_items", "columns", "eigene_spalte"}, "Q"},
        {{"allowances_charges", "start_row"}, "45"},
        {{"allowances_charges", "end_row"}, nullptr},
        {{"allowances_charges", "table"}, nullptr},
        {{"allowances_charges", "eigener_schluessel"}, "bleibt"},
        {{"allowances_charges", "columns", "amount"}, "G"},
        {{"allowances_charges", "columns", "vat_rate"}, "H"},
        {{"allowances_charges", "columns", "base"}, nullptr},
        {{"document_type"}, "Gutschrift"},
        {{"tax", "category"}, "K"},
        {{"tax", "exemption_code"}, "VATEX-EU-IC"},
        {{"tax", "exemption_reason"}, nullptr},
        {{"tax", "exemptions", "AE", "code"}, "VATEX-EU-AE"},
    };
    const YAML::Node mapping = saved();
    for (const Expected& e : expected) {
        QStringList path;
        for (const char* key : e.path)
            path << QString::fromLatin1(key);
        SCOPED_TRACE(path.join(u'.').toStdString());
        const std::optional<QString> value = text_at(mapping, e.path);
        if (e.value)
            EXPECT_EQ(value, QString::fromUtf8(e.value));
        else
            EXPECT_FALSE(value);
    }
    // An untouched list of notes stays as the file wrote it.
    ASSERT_TRUE(mapping["notes"][0].IsScalar());
    EXPECT_EQ(text(mapping["notes"][0]), QStringLiteral("Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."));
    // And the reader takes what the dialog wrote.
    const ExcelMapping read_back = ExcelMapping::load(path());
    ASSERT_TRUE(read_back.allowances_charges);
    EXPECT_EQ(mapping_value(read_back.allowances_charges->rows.columns, u"vat_rate"), QStringLiteral("H"));
    EXPECT_EQ(read_back.tax.category, QStringLiteral("K"));
}

// The section of EN 16931 terms: folded until the file uses it, its own keys written and removed,
// an attachment chosen in the window named relative to the company folder, the rest kept.
TEST_F(MappingDialogTest, TheTermsSectionWritesDeliverToItemColumnsAndAttachments)
{
    // The file already sets a delivery city and a standard item column, so the terms section opens
    // unfolded.
    MappingDialog* dialog = open_mapping(R"(mode: fixed_cells
fields:
  invoice_number: B1
  deliver_to_city: D9
  eigenes_feld: Z1
line_items:
  start_row: 10
  columns:
    description: B
    standard_item_id: K
attachments:
  - {id: LS-1, uri: 'https://example.com/ls/1'}
)");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(field<QToolButton>(dialog, "terms")->isChecked());
    EXPECT_EQ(field(dialog, "fields.deliver_to_city")->text(), QStringLiteral("D9"));
    EXPECT_EQ(field<EntryTable>(dialog, "attachments")->rows().size(), 1);

    // Emptying the delivery city must remove that key, while the other typed entries add keys.
    type(dialog, "fields.deliver_to_city", QString());
    type(dialog, "fields.deliver_to_name", QStringLiteral("D5"));
    type(dialog, "columns.attributes", QStringLiteral("L"));
    type(dialog, "columns.allowance_amount_2", QStringLiteral("M"));
    write(temp(QStringLiteral("firma/anlagen/agb.pdf")), QByteArray("%PDF-1.4"));
    // The scripted desktop answers the next file choice with this path inside the company folder.
    desktop.file_answers.push_back(temp(QStringLiteral("firma/anlagen/agb.pdf")));
    QTest::mouseClick(field<QPushButton>(dialog, "attachments.choose"), Qt::LeftButton);
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});

    const YAML::Node mapping = saved();
    EXPECT_FALSE(text_at(mapping, {"fields", "deliver_to_city"}));
    EXPECT_EQ(text_at(mapping, {"fields", "deliver_to_name"}), QStringLiteral("D5"));
    EXPECT_EQ(text_at(mapping, {"fields", "eigenes_feld"}), QStringLiteral("Z1"));
    EXPECT_EQ(text_at(mapping, {"line_items", "columns", "standard_item_id"}), QStringLiteral("K"));
    EXPECT_EQ(text_at(mapping, {"line_items", "columns", "attributes"}), QStringLiteral("L"));
    EXPECT_EQ(text_at(mapping, {"line_items", "columns", "allowance_amount_2"}), QStringLiteral("M"));
    // The attachment from the file stays first and the chosen one is appended second.
    ASSERT_EQ(mapping["attachments"].size(), 2u);
    // Written relative to the mapping's folder, not as the absolute path that was chosen.
    EXPECT_EQ(text(mapping["attachments"][1]["file"]), QStringLiteral("anlagen/agb.pdf"));
    // The reader takes the file from beside the mapping.
    const ExcelMapping read_back = ExcelMapping::load(path());
    ASSERT_EQ(read_back.attachments.size(), 2);
    // The reader turns the relative name back into the full path beside the mapping.
    EXPECT_EQ(read_back.attachments[1].file, temp(QStringLiteral("firma/anlagen/agb.pdf")));
}

// Runs the same edits in both modes that read cells or names, each round on a file holding one
// note with a subject code.
TEST_F(MappingDialogTest, NotesTheFixedTypeAndTheDiscountTableAreWrittenAsTheFormSays)
{
    for (const char* mode : {"named_ranges", "fixed_cells"}) {
        SCOPED_TRACE(mode);
        MappingDialog* dialog = open_mapping("notes:\n  - text: Alt\n    subject_code: AAI\n");
        ASSERT_NE(dialog, nullptr);
        choose_mode(mode);
        auto* type_choice = field<QComboBox>(dialog, "document_type");
        // Choosing the type by its data "381", which the file must keep as text.
        type_choice->setCurrentIndex(type_choice->findData(QStringLiteral("381")));
        auto* notes = field<EntryTable>(dialog, "notes");
        // The notes table has its own "Zeile hinzufügen" button; after the click it holds the note
        // from the file plus one empty row.
        click(notes, QStringLiteral("Zeile hinzufügen"));
        ASSERT_EQ(notes->table()->rowCount(), 2);
        notes->table()->item(1, 0)->setText(QStringLiteral("Leistungszeitraum wie vereinbart"));
        // Names are fine where names are read, and both kinds of header field take them.
        const bool named = std::string_view(mode) == "named_ranges";
        type(dialog, "fields.invoice_number", named ? QStringLiteral("RechnungsNr") : QStringLiteral("B1"));
        type(dialog, "fields.prepaid_amount", named ? QStringLiteral("Anzahlung") : QStringLiteral("G42"));
        // The spaces around " Rabatte " are dropped in the saved table name, as the check below
        // shows.
        type(dialog, "allowances_charges.table", QStringLiteral(" Rabatte "));
        // In named mode the first row stays empty; the discount section is then located by its
        // table name.
        type(dialog, "allowances_charges.start_row", named ? QString() : QStringLiteral("45"));
        type(dialog, "allowances_charges.columns.amount", QStringLiteral("C"));
        click(dialog, QStringLiteral("Speichern"));

        ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")})
            << (boxes.shown.empty() ? std::string() : boxes.shown[0].text.toStdString());
        boxes.shown.clear();
        const YAML::Node mapping = saved();
        EXPECT_EQ(text_at(mapping, {named ? "named_ranges" : "fields", "prepaid_amount"}),
                  named ? QStringLiteral("Anzahlung") : QStringLiteral("G42"));
        // The quotes keep 381 a string in YAML and not a number.
        EXPECT_TRUE(read(path()).contains("document_type: \"381\"")) << read(path()).toStdString();
        ASSERT_EQ(mapping["notes"].size(), 2u);
        // The note from the file keeps its subject code, and the added note is written with its
        // text only.
        EXPECT_EQ(text_at(mapping["notes"][0], {"subject_code"}), QStringLiteral("AAI"));
        EXPECT_EQ(text_at(mapping["notes"][1], {"text"}), QStringLiteral("Leistungszeitraum wie vereinbart"));
        EXPECT_FALSE(text_at(mapping["notes"][1], {"subject_code"}));
        // The table is a name in the workbook: only the named-range mode reads it.
        EXPECT_EQ(text_at(mapping, {"allowances_charges", "table"}),
                  named ? std::optional<QString>(QStringLiteral("Rabatte")) : std::nullopt);
        EXPECT_EQ(text_at(mapping, {"allowances_charges", "start_row"}),
                  named ? std::nullopt : std::optional<QString>(QStringLiteral("45")));
        // Two keys in either mode: the table name or the first row, plus the columns map.
        EXPECT_EQ(mapping["allowances_charges"].size(), 2u);
        EXPECT_EQ(ExcelMapping::load(path()).document_type, QStringLiteral("381"));
        // Waits for this round's dialog to close before the next round opens another.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));
    }
}

TEST_F(MappingDialogTest, TheLineRateColumnSitsInTheBasicFormAndAFileWithItIsSavedBackUnchanged)
{
    // The keys are already in the order the dialog writes them, so saving with no edit must
    // reproduce the file exactly.
    const QByteArray file = "fields:\n  invoice_number: B1\n  vat_rate: C5\nline_items:\n  columns:\n    description: B\n"
                            "    line_total: F\n    vat_rate: G\n  end_row: auto\n  start_row: 10\nmode: fixed_cells\n"
                            "sheet: Rechnung\ntax:\n  category: S\n";
    MappingDialog* dialog = open_mapping(file);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* column = field(dialog, "columns.vat_rate");
    EXPECT_EQ(column->text(), QStringLiteral("G"));
    // Beside the other columns, not under the folded "Weitere Angaben", which stay folded.
    EXPECT_FALSE(field<QWidget>(dialog, "more_form")->isAncestorOf(column));
    EXPECT_FALSE(field<QToolButton>(dialog, "more")->isChecked());
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});
    EXPECT_EQ(read(path()).toStdString(), file.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));

    // Typed into an empty form, it lands among the line columns.
    boxes.shown.clear();
    // A second dialog on the file as it stands; the empty form's values replace the section with a
    // first row and the rate column.
    dialog = open_mapping(QByteArray());
    ASSERT_NE(dialog, nullptr);
    type(dialog, "start_row", QStringLiteral("20"));
    type(dialog, "columns.vat_rate", QStringLiteral("G"));
    click(dialog, QStringLiteral("Speichern"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});
    EXPECT_EQ(text_at(saved(), {"line_items", "columns", "vat_rate"}), QStringLiteral("G"));
    EXPECT_EQ(mapping_value(ExcelMapping::load(path()).line_items->columns, u"vat_rate"), QStringLiteral("G"));
}

TEST_F(MappingDialogTest, WithARateColumnTheHeaderRateAndTheCategorySayTheyAreOnlyTheDefault)
{
    // Only a rate column is set, so the hints that call the header rate and the category defaults
    // start visible.
    MappingDialog* dialog = open_mapping("line_items:\n  columns:\n    vat_rate: G\n");
    ASSERT_NE(dialog, nullptr);
    auto* rate_hint = field<QLabel>(dialog, "fields.vat_rate.hint");
    auto* category_hint = field<QLabel>(dialog, "tax.hint");
    EXPECT_EQ(rate_hint->text(), QStringLiteral("Standard für Positionen ohne eigenen Satz"));
    EXPECT_EQ(category_hint->text(), QStringLiteral("Standard für Positionen ohne eigene Kategorie"));
    const auto shown = [&] { return !rate_hint->isHidden() && !category_hint->isHidden(); };
    const auto hidden = [&] { return rate_hint->isHidden() && category_hint->isHidden(); };
    EXPECT_TRUE(shown());
    // The keyword scan reads no columns, so the header's rate is the only one.
    choose_mode("keyword_scan");
    EXPECT_TRUE(hidden());
    choose_mode("named_ranges");
    EXPECT_TRUE(shown());
    QLineEdit* column = field(dialog, "columns.vat_rate");
    // clear() and keyClicks change the text while the dialog is open, so the hints follow edits of
    // the column as they happen, not only the file's content at opening.
    column->clear();
    EXPECT_TRUE(hidden());
    QTest::keyClicks(column, QStringLiteral("H"));
    EXPECT_TRUE(shown());
}

// "MwSt.-Satz %" names four different things in the form: each has a label of its own.
TEST_F(MappingDialogTest, EveryVatRateEntryHasALabelOfItsOwn)
{
    // No file is written, so every label of the form is present in its default state.
    MappingDialog* dialog = open_mapping(QByteArray());
    ASSERT_NE(dialog, nullptr);
    QStringList rate_labels;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("MwSt.-Satz %")))
            rate_labels << label->text();
    // Sorted so the comparison does not depend on the order of the widgets.
    rate_labels.sort();
    EXPECT_EQ(rate_labels, QStringList({QStringLiteral("MwSt.-Satz % (Standard):"),
                                        QStringLiteral("MwSt.-Satz % je Position:"),
                                        QStringLiteral("MwSt.-Satz % je Rabatt/Zuschlag:"),
                                        QStringLiteral("Zuschlag MwSt.-Satz %:")}));
}

TEST_F(MappingDialogTest, LeavingWithUnsavedChangesAsksFirst)
{
    // The category ' ae ' and the end row auto open as AE and an empty entry; the first round
    // checks that such spelling alone does not count as a change.
    const QByteArray file = "mode: named_ranges\nnamed_ranges:\n  invoice_number: RechnungsNr\ntax:\n  category: ' ae '\n"
                            "line_items:\n  end_row: auto\n";
    // Leaving by the cancel button, by Esc, and by closing the window must all follow the same
    // rule.
    const std::pair<const char*, std::function<void(MappingDialog*)>> ways_out[] = {
        {"Abbrechen", [](MappingDialog* dialog) { click(dialog, QStringLiteral("Abbrechen")); }},
        {"Esc", [](MappingDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"window closed", [](MappingDialog* dialog) { dialog->close(); }},
    };
    for (const auto& [way, leave] : ways_out) {
        SCOPED_TRACE(way);
        // Untouched, or changed and changed back: nothing to lose, no question.
        boxes.shown.clear();
        MappingDialog* dialog = open_mapping(file);
        ASSERT_NE(dialog, nullptr);
        // Changed and changed back: the values match the file again, so leaving asks nothing.
        type(dialog, "fields.invoice_number", QStringLiteral("Nr"));
        type(dialog, "fields.invoice_number", QStringLiteral("RechnungsNr"));
        leave(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));
        EXPECT_TRUE(boxes.shown.empty());

        dialog = open_mapping(file);
        ASSERT_NE(dialog, nullptr);
        type(dialog, "columns.vat_rate", QStringLiteral("G"));
        // Answering no to the question keeps the dialog open with the typed value.
        boxes.answers = {false};
        leave(dialog);
        ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Änderungen verwerfen?")});
        EXPECT_EQ(boxes.shown[0].parent, dialog);
        EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Question);
        // Processes pending events, so a deletion queued by the leave would already have happened
        // before dialog_ is checked.
        QTest::qWait(0);
        ASSERT_FALSE(dialog_.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field(dialog, "columns.vat_rate")->text(), QStringLiteral("G"));

        boxes.answers = {true};
        // Answering yes closes the dialog without saving: this round shows two boxes in all, and
        // the file is unchanged.
        leave(dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_.isNull(); }));
        EXPECT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(read(path()), file);
    }
}

// Whether leaving loses something is decided on the values alone: the form as opened on a file
// counts as unchanged, however the file spells its values.
TEST(MappingValuesTest, DiffersFromTheLoadedFileOnlyWhenAnEntryOrChoiceChanged)
{
    // The spelling of tax and end_row differs from what a save writes, yet values taken from this
    // file must match it.
    const YAML::Node loaded = YAML::Load(R"(mode: named_ranges
named_ranges: {invoice_number: RechnungsNr, prepaid_amount: Anzahlung}
line_items: {end_row: auto, columns: {description: B}}
tax: {category: ' ae ', eigener_schluessel: x}
notes: [Nur ein Text]
)");
    const struct {
        const char* name;
        std::function<void(MappingValues&)> edit;
        bool differs;
    } cases[] = {
        {"as opened", [](MappingValues&) {}, false},
        {"another mode", [](MappingValues& v) { v.mode = MODE_FIXED_CELLS; }, true},
        {"a header field", [](MappingValues& v) { v.header[0] += QLatin1Char(' '); }, true},
        {"the rate column", [](MappingValues& v) { v.columns.back() = QStringLiteral("G"); }, true},
        {"the category", [](MappingValues& v) { v.tax_code = QStringLiteral("S"); }, true},
        {"a further field", [](MappingValues& v) { v.extras.header.fill(QString()); }, true},
        {"a note", [](MappingValues& v) { v.extras.notes.append({QStringLiteral("Zweiter"), QString()}); }, true},
    };
    for (const auto& c : cases) {
        MappingValues values = MappingValues::from_mapping(loaded);
        c.edit(values);
        EXPECT_EQ(values.differs_from(loaded), c.differs) << c.name;
    }
    // Default values match an empty map, so a form opened with no file counts as unchanged.
    EXPECT_FALSE(MappingValues().differs_from(YAML::Node(YAML::NodeType::Map)));
}

TEST_F(MappingDialogTest, OnlyTheNewestPreviewShowsWhateverAnOlderReadGives)
{
    const QString older = temp(QStringLiteral("alt.xlsx"));
    const QString newer = temp(QStringLiteral("neu.xlsx"));
    // Same helper and same buyer address, but different invoice numbers, so the number shown tells
    // which read's result is on screen.
    write_invoice_workbook(older, QStringLiteral("a@kunde.example"), QStringLiteral("ALT-1"));
    write_invoice_workbook(newer, QStringLiteral("a@kunde.example"), QStringLiteral("NEU-2"));
    HeldReads reads;
    MappingDialog* dialog = open_mapping(fixed_cell_mapping().toUtf8(), older, reads.factory());
    ASSERT_NE(dialog, nullptr);
    auto* status = field<QLabel>(dialog, "preview.status");
    auto* fields = field<QTableWidget>(dialog, "preview.fields");
    // Gives the invoice number in the preview, or an empty string when the table has no such row.
    const auto number_shown = [&] {
        for (int row = 0; row < fields->rowCount(); ++row)
            if (fields->item(row, 0)->text() == QStringLiteral("Rechnungsnummer"))
                return fields->item(row, 1)->text();
        return QString();
    };
    // Lets the held read finish and waits for its thread to be gone; a result it delivered is then
    // shown or discarded.
    const auto finish_older = [&] {
        QPointer<QThread> thread = reads.release();
        ASSERT_FALSE(thread.isNull());
        // Gone only after its result went through the event loop (or was dropped there).
        ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000));
    };

    // A newer result stays.
    reads.hold_next();
    // This first read takes the hold and waits in its recalculation step.
    click(dialog, QStringLiteral("Vorschau …"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.held() != nullptr; }, 30000));
    type(dialog, "preview.workbook", newer);
    // The refresh starts a second read, which is not held because hold_next was cleared by the
    // first.
    click(dialog, QStringLiteral("Vorschau aktualisieren"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„neu.xlsx“")); }, 30000))
        << status->text().toStdString();
    // The older result arrives after the newer one and must not replace it.
    finish_older();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("„neu.xlsx“"))) << status->text().toStdString();
    EXPECT_EQ(number_shown(), QStringLiteral("NEU-2"));

    // So does a newer refusal: the form as it stands cannot be read.
    reads.hold_next();
    type(dialog, "preview.workbook", older);
    click(dialog, QStringLiteral("Vorschau aktualisieren"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.held() != nullptr; }, 30000));
    // An invalid first row makes the next refresh refuse to read at all.
    type(dialog, "start_row", QStringLiteral("zwölf"));
    click(dialog, QStringLiteral("Vorschau aktualisieren"));
    const QString problem = dialog->values().input_problem();
    ASSERT_FALSE(problem.isEmpty());
    // Checked right after the click with no wait: the refusal is shown at once.
    EXPECT_EQ(status->text(), problem);
    finish_older();
    // The older read, still held from before the refusal, ends without changing the status or
    // filling the table.
    EXPECT_EQ(status->text(), problem);
    EXPECT_EQ(fields->rowCount(), 0);

    // And a workbook that is not there is refused as the main window refuses it.
    type(dialog, "start_row", QString());
    type(dialog, "preview.workbook", temp(QStringLiteral("fehlt.xlsx")));
    click(dialog, QStringLiteral("Vorschau aktualisieren"));
    // Also shown at once in the status, with no message box.
    EXPECT_EQ(status->text(), QStringLiteral("Datei nicht gefunden:\n") + temp(QStringLiteral("fehlt.xlsx")));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MappingDialogTest, ThePreviewOfATwoRateWorkbookSaysWhereItsVatTotalGoesWrong)
{
    // The helper's last argument selects the variant whose VAT total cell fails to match the
    // per-rate sums.
    const QString workbook = write_two_rate_workbook(temp(QStringLiteral("zwei_saetze.xlsx")), true);
    MappingDialog* dialog = open_mapping(two_rate_mapping().toUtf8(), workbook);
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("Vorschau …"));
    auto* status = field<QLabel>(dialog, "preview.status");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„zwei_saetze.xlsx“: 6 Positionen")); },
                                30000))
        << status->text().toStdString();
    // The sums per rate are 3.50 + 41.80 = 45.30, while cell F30 holds 45.60; the warning names
    // the cell, the mapping entry and the column to check.
    EXPECT_TRUE(field<QLabel>(dialog, "preview.warnings")
                    ->text()
                    .contains(QStringLiteral("MwSt.-Betrag 45,60 € in Zelle F30 (Mapping › MwSt.-Betrag) ist nicht die "
                                             "Summe der MwSt. je Satz (7 %: 3,50 €, 19 %: 41,80 € = 45,30 €) – Zelle "
                                             "oder Spalte „MwSt.-Satz % je Position“ prüfen")))
        << field<QLabel>(dialog, "preview.warnings")->text().toStdString();
}

namespace {

// A bookkeeper's sheet with one date typed as text: the proposer takes it, but unsure.
QString write_text_date_workbook(const QString& path)
{
    // The date in B3 is text, not a number, and A3 holds its label. Row 6 holds the line headings
    // and row 7 a single line.
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("A2", "Rechnung Nr.:").text("B2", "TD-7")
        .text("A3", "Datum:").text("B3", "14.11.2025")
        .text("A6", "Pos.").text("B6", "Bezeichnung").text("C6", "Menge").text("D6", "Einzelpreis");
    book.number("A7", 1).text("B7", "Beratung").number("C7", 2).number("D7", 80);
    return book.save();
}

}  // namespace

TEST_F(MappingDialogTest, ProposingAsksBeforeReplacingThenFillsAndMarksTheFormAndReadsThePreview)
{
    // Opens on the fixed-cell mapping with the garden workbook chosen, so a proposal would replace
    // existing entries.
    const QString workbook = write_garden_workbook(temp(QStringLiteral("garten.xlsx")));
    MappingDialog* dialog = open_mapping(fixed_cell_mapping().toUtf8(), workbook);
    ASSERT_NE(dialog, nullptr);
    const QString before = field(dialog, "fields.invoice_number")->text();

    // Answering no to the question that names the workbook leaves the entries as they were.
    boxes.answers.push_back(false);
    click(dialog, QStringLiteral("Mapping vorschlagen"));
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Mapping vorschlagen")});
    EXPECT_TRUE(boxes.shown.back().text.contains(QStringLiteral("„garten.xlsx“")));
    EXPECT_EQ(field(dialog, "fields.invoice_number")->text(), before);

    boxes.answers.push_back(true);
    click(dialog, QStringLiteral("Mapping vorschlagen"));
    // Entries the proposal does not find, such as the end row and the order reference, are left
    // empty.
    const std::pair<const char*, const char*> expected[] = {
        {"fields.invoice_number", "B2"}, {"fields.invoice_date", "B3"}, {"fields.due_date", "B4"},
        {"fields.buyer_name", "B6"},     {"fields.buyer_street", "B7"}, {"fields.buyer_postcode_city", "B8"},
        {"fields.net_total", "F29"},     {"fields.vat_amount", "F30"},  {"fields.gross_total", "F31"},
        {"start_row", "20"},             {"end_row", ""},               {"columns.vat_rate", "G"},
        {"fields.order_reference", ""},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(field(dialog, name)->text(), QString::fromLatin1(text)) << name;
    // Each proposed entry carries its reason as a tooltip, naming the label's cell and the value's
    // cell, plus a "proposal" property of "sicher" or "unsicher".
    EXPECT_EQ(field(dialog, "fields.invoice_number")->toolTip(),
              QStringLiteral("Beschriftung „Rechnung Nr.:“ in A2, Wert in B2"));
    EXPECT_EQ(field(dialog, "fields.invoice_number")->property("proposal").toString(), QStringLiteral("sicher"));
    EXPECT_TRUE(field<QLabel>(dialog, "proposal.summary")->text().startsWith(QStringLiteral("Vorschlag aus „garten.xlsx“")));

    auto* status = field<QLabel>(dialog, "preview.status");
    // No preview button is clicked: accepting the proposal starts a preview of the filled form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„garten.xlsx“")); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(field<QTableView>(dialog, "preview.lines")->model()->rowCount(), 3);

    // Typing over an entry drops its reason.
    QTest::keyClick(field(dialog, "fields.invoice_number"), Qt::Key_Backspace);
    QTest::keyClicks(field(dialog, "fields.invoice_number"), QStringLiteral("2"));
    EXPECT_TRUE(field(dialog, "fields.invoice_number")->toolTip().isEmpty());

    // Saves directly through the dialog and then checks that the reader takes the proposed address
    // and rate column.
    ASSERT_TRUE(dialog->_save());
    const ExcelMapping saved_mapping = ExcelMapping::load(path());
    EXPECT_EQ(mapping_value(saved_mapping.fields, u"buyer_postcode_city"), QStringLiteral("B8"));
    EXPECT_EQ(mapping_value(saved_mapping.line_items->columns, u"vat_rate"), QStringLiteral("G"));
}

TEST_F(MappingDialogTest, ANewCompanyIsOfferedAProposalAndUnsureEntriesAreColoured)
{
    const QString workbook = write_text_date_workbook(temp(QStringLiteral("text_datum.xlsx")));
    // A new company's mapping is the shipped template: the offer's yes replaces it, one question.
    MappingDialog* dialog = open_mapping(fixed_cell_mapping().toUtf8(), workbook);
    ASSERT_NE(dialog, nullptr);
    boxes.answers.push_back(true);
    // Called directly here; it asks one question naming the workbook and then fills the form.
    dialog->offer_proposal();
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Mapping vorschlagen?")});
    EXPECT_TRUE(boxes.shown.front().text.contains(QStringLiteral("„text_datum.xlsx“")));

    auto* date = field(dialog, "fields.invoice_date");
    EXPECT_EQ(date->text(), QStringLiteral("B3"));
    EXPECT_EQ(field(dialog, "fields.buyer_email")->text(), QString());
    // The date typed as text is proposed as unsure: its tooltip begins with a request to check it,
    // and its base colour differs from that of the sure invoice number.
    EXPECT_EQ(date->property("proposal").toString(), QStringLiteral("unsicher"));
    EXPECT_TRUE(date->toolTip().startsWith(QStringLiteral("Unsicher – bitte prüfen: Beschriftung „Datum:“ in A3")));
    EXPECT_NE(date->palette().color(QPalette::Base), field(dialog, "fields.invoice_number")->palette().color(QPalette::Base));
    // The summary lists what was not found, here the due date.
    EXPECT_TRUE(field<QLabel>(dialog, "proposal.summary")->text().contains(QStringLiteral("Nicht gefunden: Fälligkeitsdatum")));
}

TEST(ProposalForm, AMappingCountsAsUnwrittenWhileItIsMissingOrTheTemplate)
{
    // The temporary folder and its files are removed when the test ends.
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("vorlage.yaml"));
    const QString mapping = dir.filePath(QStringLiteral("excel_mapping.yaml"));
    write_test_file(shipped, "mode: fixed_cells\nfields: {invoice_number: F8}\n");
    // No mapping file exists yet, which counts as unwritten.
    EXPECT_TRUE(mapping_is_unwritten(mapping, shipped));
    QFile::copy(shipped, mapping);
    // An exact copy of the template still counts as unwritten.
    EXPECT_TRUE(mapping_is_unwritten(mapping, shipped));
    write_test_file(mapping, "mode: fixed_cells\nfields: {invoice_number: B2}\n");
    // Any change from the template, here one cell address, counts as written.
    EXPECT_FALSE(mapping_is_unwritten(mapping, shipped));
}
