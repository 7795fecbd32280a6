/*
 * Tests of the settings dialog, driven through DialogHarness. A company "firma" is added to the
 * store, the app is opened and the dialog opened, fields are typed by object name and buttons
 * clicked by their label. The company's config.yaml is then read back as YAML or raw bytes.
 * `boxes` records each message box and gives scripted answers to questions. `credentials` is a
 * scripted password store whose entries, write count, reachable flag and while_answering hook show
 * where passwords end up and what the dialog does while the store is busy. Most tests check the
 * file, whether the dialog is still open, and the main window's title.
 */
#include "dialog_harness.h"

#include "invoice_parser/company_config.h"
#include "platform/keychain_credential_store.h"
#include "platform/smtp_credentials.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

using namespace tabulon;
using namespace tabulon::test;

namespace {

class SettingsDialogTest : public DialogHarness
{
protected:
    // One company "firma", active, with this config.yaml.
    SettingsDialog* open_on(const QByteArray& config)
    {
        // The company must exist before open_app(). open_settings() can return nullptr when the
        // dialog refuses to open, so callers assert on the result.
        add_company(QStringLiteral("firma"), config);
        open_app();
        return open_settings();
    }
    // Path of the company's config.yaml in the store, read after each save.
    QString config() const { return store()._company_config(QStringLiteral("firma")); }
};

}  // namespace

TEST_F(SettingsDialogTest, AConfigurationWithoutSectionsOpensWithTheDefaultsAndSavesThem)
{
    SettingsDialog* dialog = open_on("eigener_schluessel: 1\n");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Einstellungen"));
    // Equal minimum and maximum sizes keep the dialog at a fixed size.
    EXPECT_EQ(dialog->size(), QSize(560, 520));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // Every seller entry is empty but the country, which defaults to Germany.
    for (const FormField& seller : SELLER_FIELDS)
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("seller.") + QLatin1String(seller.key))->text(),
                  std::string_view(seller.key) == "country_code" ? QStringLiteral("DE") : QString());
    // With no output section, the directory field shows default_output_directory().
    EXPECT_EQ(field(dialog, "output.directory")->text(), default_output_directory());
    EXPECT_EQ(field(dialog, "output.filename_pattern")->text(), QStringLiteral("RE_{invoice_number}_{date}"));
    EXPECT_EQ(field(dialog, "email.smtp_port")->text(), QStringLiteral("587"));
    EXPECT_EQ(field(dialog, "email.subject_template")->text(), QStringLiteral("Rechnung {invoice_number}"));
    EXPECT_EQ(field<QPlainTextEdit>(dialog, "email.body_template")->toPlainText(),
              QStringLiteral("Sehr geehrte Damen und Herren,\n\nanbei erhalten Sie unsere Rechnung "
                             "{invoice_number}.\n\nMit freundlichen Grüßen"));
    // The password entry is masked.
    EXPECT_EQ(field(dialog, "password")->echoMode(), QLineEdit::Password);
    // The further terms stay folded away while the file has none.
    EXPECT_FALSE(field(dialog, "seller.trading_name")->isVisibleTo(dialog));

    // Saving right away writes the shown defaults into the file.
    click(dialog, QStringLiteral("Speichern"));
    const YAML::Node saved = yaml(config());
    EXPECT_EQ(text(saved["seller"]["country_code"]), QStringLiteral("DE"));
    // The archive folder is derived from the output folder plus "/Archiv".
    EXPECT_EQ(text(saved["output"]["archive_directory"]), default_output_directory() + QStringLiteral("/Archiv"));
    EXPECT_EQ(saved["email"]["smtp_port"].as<int>(), 587);
    // An unknown top-level key is kept. Its value 1 is read back through text() as "1".
    EXPECT_EQ(text(saved["eigener_schluessel"]), QStringLiteral("1"));
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Gespeichert")});
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Einstellungen wurden gespeichert."));
    // The dialog closes after a successful save, but not at once, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
}

TEST_F(SettingsDialogTest, SavingWritesTheDialogsKeysAndKeepsEveryOtherKey)
{
    SettingsDialog* dialog = open_on(R"(seller:
  name: Alte Firma
  company_id: HRB 4711
  contact_name: Frau Sommer
  country_code: AT
  tax_number: 231/100/12345
output:
  directory: /alt
  archive_directory: /ganz/woanders
  formats: [zugferd, xrechnung_xml]
email:
  enabled: true
  use_tls: false
  to_addr: sammel@kunde.example
  smtp_host: smtp.example.org
  smtp_user: rechnung
  smtp_password: aus-der-datei
briefpapier_path: /vorlagen/brief.pdf
validator:
  enabled: true
  jar_path: /opt/validator.jar
eigener_schluessel: bleibt
)");
    ASSERT_NE(dialog, nullptr);
    // A password left in the file is shown in the field.
    EXPECT_EQ(field(dialog, "password")->text(), QStringLiteral("aus-der-datei"));
    EXPECT_EQ(field(dialog, "seller.tax_number")->text(), QStringLiteral("231/100/12345"));
    type(dialog, "seller.name", QStringLiteral("Neue Firma GmbH"));
    // The IBAN is saved with every space removed: " DE89 3704 0044 0532 0130 00 " becomes
    // "DE89370400440532013000".
    type(dialog, "seller.iban", QStringLiteral(" DE89 3704 0044 0532 0130 00 "));
    type(dialog, "seller.bic", QStringLiteral(" COBADEFFXXX "));
    // A postcode with a leading zero must stay the text "01067", not become a number.
    type(dialog, "seller.postcode", QStringLiteral("01067"));
    type(dialog, "output.directory", temp(QStringLiteral("ausgabe")));
    // Emptying the letterhead path leaves the file's value in place. Emptying the port saves the
    // default 587.
    type(dialog, "briefpapier_path", QString());
    type(dialog, "email.smtp_port", QString());
    // Blank lines around the body template are dropped, so only "Hallo {invoice_number}" is saved.
    field<QPlainTextEdit>(dialog, "email.body_template")->setPlainText(QStringLiteral("\n \nHallo {invoice_number}\n\n"));
    click(dialog, QStringLiteral("Speichern"));

    const YAML::Node saved = yaml(config());
    const YAML::Node seller = saved["seller"];
    // Every row of the seller tab, register entry and contact included (they are printed on the
    // invoice), is saved.
    EXPECT_EQ(seller.size(), SELLER_FIELDS.size());
    EXPECT_EQ(text(seller["tax_number"]), QStringLiteral("231/100/12345"));
    EXPECT_EQ(text(seller["company_id"]), QStringLiteral("HRB 4711"));
    EXPECT_EQ(text(seller["contact_name"]), QStringLiteral("Frau Sommer"));
    EXPECT_EQ(text(seller["country_code"]), QStringLiteral("AT"));
    EXPECT_EQ(text(seller["iban"]), QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(text(seller["bic"]), QStringLiteral(" COBADEFFXXX "));
    EXPECT_EQ(text(seller["postcode"]), QStringLiteral("01067"));
    EXPECT_EQ(text(saved["output"]["directory"]), temp(QStringLiteral("ausgabe")));
    // The archive folder follows the new output folder plus "/Archiv" even though the file named a
    // different one.
    EXPECT_EQ(text(saved["output"]["archive_directory"]), temp(QStringLiteral("ausgabe/Archiv")));
    // Keys the dialog does not edit, such as the formats list, the e-mail flags and the validator,
    // are kept as they were.
    EXPECT_EQ(saved["output"]["formats"].size(), 2u);
    EXPECT_EQ(text(saved["briefpapier_path"]), QStringLiteral("/vorlagen/brief.pdf"));
    EXPECT_EQ(saved["email"]["smtp_port"].as<int>(), 587);
    EXPECT_EQ(text(saved["email"]["body_template"]), QStringLiteral("Hallo {invoice_number}"));
    EXPECT_TRUE(saved["email"]["enabled"].as<bool>());
    EXPECT_FALSE(saved["email"]["use_tls"].as<bool>());
    EXPECT_EQ(text(saved["email"]["to_addr"]), QStringLiteral("sammel@kunde.example"));
    // The password moves out of the file into the credential store, under "Tabulon SMTP|" followed
    // by user@host.
    EXPECT_FALSE(saved["email"]["smtp_password"]);
    EXPECT_FALSE(read(config()).contains("aus-der-datei"));
    EXPECT_EQ(credentials.entries.value(QStringLiteral("Tabulon SMTP|rechnung@smtp.example.org")),
              QStringLiteral("aus-der-datei"));
    EXPECT_EQ(text(saved["validator"]["jar_path"]), QStringLiteral("/opt/validator.jar"));
    EXPECT_EQ(text(saved["eigener_schluessel"]), QStringLiteral("bleibt"));

    // The main window follows at once: the new output folder and the new name in its title.
    EXPECT_EQ(window().findChild<QLineEdit*>(QStringLiteral("output_field"))->text(), temp(QStringLiteral("ausgabe")));
    // The window title takes the form "Tabulon — " plus the seller's name.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Neue Firma GmbH"));
}

TEST_F(SettingsDialogTest, TheSellersFurtherTermsAreEditedInTheirOwnSection)
{
    SettingsDialog* dialog = open_on(R"(seller:
  name: Nordlicht Handel GmbH
  legal_info: Stammkapital 25.000 EUR
  eigener_schluessel: bleibt
  tax_representative:
    name: Steuerkanzlei Süd
    tax_id: DE123456789
)");
    ASSERT_NE(dialog, nullptr);
    auto* fold = field<QToolButton>(dialog, "seller_terms");
    EXPECT_EQ(fold->text(), QStringLiteral("Weitere Angaben nach EN 16931 (Kennungen, steuerlicher Vertreter …)"));
    // Open, because the file fills some of it; folding hides the rows.
    EXPECT_TRUE(fold->isChecked());
    EXPECT_TRUE(field(dialog, "seller.legal_info")->isVisibleTo(dialog));
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_FALSE(field(dialog, "seller.legal_info")->isVisibleTo(dialog));
    QTest::mouseClick(fold, Qt::LeftButton);

    EXPECT_EQ(field(dialog, "seller.tax_representative.tax_id")->text(), QStringLiteral("DE123456789"));
    QTest::keyClicks(field(dialog, "seller.trading_name"), QStringLiteral("Nordlicht"));
    field(dialog, "seller.legal_info")->clear();
    field(dialog, "seller.tax_representative.name")->clear();
    field(dialog, "seller.tax_representative.tax_id")->clear();
    // The button adds one row whose cells exist, so item(0, 0) and item(0, 1) can be set right
    // away.
    click(dialog, QStringLiteral("Zeile hinzufügen"));
    QTableWidget* identifiers = field<QWidget>(dialog, "seller.identifiers")->findChild<QTableWidget*>();
    ASSERT_EQ(identifiers->rowCount(), 1);
    identifiers->item(0, 0)->setText(QStringLiteral("4000001000005"));
    identifiers->item(0, 1)->setText(QStringLiteral("0088"));
    click(dialog, QStringLiteral("Speichern"));

    const YAML::Node seller = yaml(config())["seller"];
    EXPECT_EQ(text(seller["trading_name"]), QStringLiteral("Nordlicht"));
    EXPECT_FALSE(seller["legal_info"]);
    // Clearing both filled representative fields removes the whole map. The seller's unknown key
    // stays.
    EXPECT_FALSE(seller["tax_representative"]);
    EXPECT_EQ(text(seller["eigener_schluessel"]), QStringLiteral("bleibt"));
    // Loads the file with CompanyConfig::load, as the pipeline does, to check the identifier as it
    // will really be used.
    const SellerConfig read_back = CompanyConfig::load(config()).seller;
    ASSERT_EQ(read_back.identifiers.size(), 1);
    EXPECT_EQ(read_back.identifiers[0].id, QStringLiteral("4000001000005"));
    EXPECT_EQ(read_back.identifiers[0].scheme, QStringLiteral("0088"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
}

TEST_F(SettingsDialogTest, PageSourceIsChosenByItsLabelAndSavedAsItsKey)
{
    SettingsDialog* dialog = open_on("pdf:\n  page_source: own_layout\n");
    ASSERT_NE(dialog, nullptr);
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("pdf.page_source"));
    ASSERT_NE(combo, nullptr);
    QStringList labels;
    for (int index = 0; index < combo->count(); ++index) {
        labels << combo->itemText(index);
    }
    // The combo shows labels but saves keys: own_layout is shown as "eigenes Layout", and index 1
    // is saved as "workbook".
    EXPECT_EQ(labels, (QStringList{"Automatisch", "Druckbild der Arbeitsmappe", "eigenes Layout"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("eigenes Layout"));
    int rows = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // Exactly one label "Rechnungsseite:" has the combo as its buddy, so the row appears once.
        rows += label->text() == QStringLiteral("Rechnungsseite:") && label->buddy() == combo ? 1 : 0;
    }
    EXPECT_EQ(rows, 1);
    combo->setCurrentIndex(1);
    click(dialog, QStringLiteral("Speichern"));
    EXPECT_EQ(text(yaml(config())["pdf"]["page_source"]), QStringLiteral("workbook"));
}

TEST_F(SettingsDialogTest, APortThatIsNoPortNumberWritesNothingAndKeepsTheEntries)
{
    const QByteArray original = "seller:\n  name: Firma\nemail:\n  smtp_host: smtp.example.org\n  smtp_user: u\n";
    // Letters, an inner space, a value above 65535 and zero are each refused.
    for (const QString& port : {QStringLiteral("abc"), QStringLiteral("58 7"), QStringLiteral("70000"), QStringLiteral("0")}) {
        SCOPED_TRACE(port.toStdString());
        boxes.shown.clear();
        SettingsDialog* dialog = open_on(original);
        ASSERT_NE(dialog, nullptr);
        type(dialog, "seller.name", QStringLiteral("Geändert"));
        type(dialog, "password", QStringLiteral("geheim"));
        type(dialog, "email.smtp_port", port);
        click(dialog, QStringLiteral("Speichern"));

        // A refused port stops the save before anything is written. The file keeps its bytes and
        // the typed password does not reach the store.
        EXPECT_EQ(read(config()), original);
        EXPECT_TRUE(credentials.entries.isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Warning);
        EXPECT_EQ(boxes.shown[0].parent, dialog);
        // The warning is parented to the dialog and quotes the rejected port.
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Port „%1“").arg(port)));
        EXPECT_EQ(settings_dialog(), dialog);
        EXPECT_EQ(field(dialog, "seller.name")->text(), QStringLiteral("Geändert"));
        // The main window keeps the old title because nothing was saved.
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Firma"));
        // Rejecting with unsaved changes asks whether to discard them. Answering yes lets the
        // dialog close before the next port is tried.
        boxes.answers = {true};
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
        // Closing the main window lets the next open_on start from a fresh app.
        close_window();
    }
}

TEST_F(SettingsDialogTest, AnEmptyOutputFolderIsRefusedWithAMessage)
{
    SettingsDialog* dialog = open_on("seller:\n  name: Firma\n");
    ASSERT_NE(dialog, nullptr);
    const QByteArray before = read(config());
    // An output folder of spaces only counts as empty and is refused with a message that names the
    // field.
    type(dialog, "output.directory", QStringLiteral("  "));
    click(dialog, QStringLiteral("Speichern"));
    EXPECT_EQ(read(config()), before);
    ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Einstellungen nicht gespeichert")});
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Ausgabe-Ordner")));
    EXPECT_EQ(settings_dialog(), dialog);
}

TEST_F(SettingsDialogTest, AnUnwritableFileLeavesTheDialogOpenAndTheMainWindowAsItWas)
{
    SettingsDialog* dialog = open_on("seller:\n  name: Firma\n");
    ASSERT_NE(dialog, nullptr);
    // A folder where the file should be cannot be replaced by a file, whoever runs the test.
    ASSERT_TRUE(QFile::remove(config()));
    // Putting a folder where config.yaml should be makes the write fail even for a user who could
    // write any file.
    ASSERT_TRUE(QDir().mkpath(config()));
    type(dialog, "seller.name", QStringLiteral("Neu"));
    click(dialog, QStringLiteral("Speichern"));

    EXPECT_TRUE(QFileInfo(config()).isDir());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // A failed write shows a critical box naming config.yaml. The dialog stays open with its
    // entries.
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("config.yaml"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(settings_dialog(), dialog);
    EXPECT_EQ(field(dialog, "seller.name")->text(), QStringLiteral("Neu"));
    // The main window is updated only after a successful write, so its title is unchanged.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Firma"));
}

// A file that does not parse, and one saved in another encoding (which read anyway would come
// back with replacement characters for its umlauts).
TEST_F(SettingsDialogTest, AnUnreadableConfigurationIsReportedWithItsLineAndNotOverwritten)
{
    struct Case {
        QByteArray content;
        QString reason;
    };
    const Case cases[] = {
        {"seller:\n  name: Firma\nemail: [kaputt\n", QStringLiteral("ist kein gültiges YAML (Zeile 4)")},
        {"seller:\n  name: Firma\n  street: Hauptstra\xDF" "e 5\n", QStringLiteral("ist nicht in UTF-8 gespeichert: Zeile 3")},
    };
    add_company(QStringLiteral("firma"), "seller:\n  name: Firma\n");
    open_app();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        boxes.shown.clear();
        write(config(), c.content);
        // An unreadable file opens no dialog. One box titled "Einstellungen nicht lesbar" reports
        // the reason and the line.
        EXPECT_EQ(open_settings(), nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Einstellungen nicht lesbar"));
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("config.yaml“ ") + c.reason))
            << boxes.shown[0].text.toStdString();
        // The file is left byte for byte as it was.
        EXPECT_EQ(read(config()), c.content);
    }
}

TEST_F(SettingsDialogTest, AnUnreachableCredentialStoreStopsTheSaveBeforeAnythingIsWritten)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tabulon-bus", 1);
    // With the session bus pointed at a socket that does not exist, this store cannot be reached.
    // The 10-second limit bounds the wait.
    KeychainCredentialStore unreachable(std::chrono::seconds(10));
    add_company(QStringLiteral("firma"), "seller:\n  name: Firma\n");
    App app(store(), AppSeams{boxes, desktop, unreachable});
    install_dialogs(app);
    app._open_settings();
    auto* dialog = app.findChild<SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "email.smtp_host", QStringLiteral("smtp.example.org"));
    type(dialog, "password", QStringLiteral("klartext-geheim"));
    click(dialog, QStringLiteral("Speichern"));

    // A typed password that cannot be stored stops the whole save, and the file keeps its bytes.
    // The dialog stays open.
    EXPECT_EQ(read(config()), "seller:\n  name: Firma\n");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Passwort"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(app.findChild<SettingsDialog*>(), dialog);

    // Without a password, the same store does not stand in the way of saving.
    type(dialog, "password", QString());
    // With the password field empty, the store is not needed and the save writes the file.
    click(dialog, QStringLiteral("Speichern"));
    EXPECT_TRUE(read(config()).contains("smtp.example.org"));
}

TEST_F(SettingsDialogTest, TheMappingTabShowsTheSheetAndTheFile)
{
    struct Case {
        const char* name;
        QByteArray mapping;
        QString state;
    };
    // Every case that has a mapping file shows its path on a line starting "Datei: ".
    const QString file = QStringLiteral("Datei: ") + store()._company_mapping(QStringLiteral("firma"));
    const Case cases[] = {
        {"no mapping", {}, QStringLiteral("Noch kein Mapping hinterlegt – bitte konfigurieren.")},
        {"with a sheet", "sheet: ' Rechnung '\n", QStringLiteral("Tabellenblatt: Rechnung\n") + file},
        {"without a sheet", "sheet:\nmode: fixed_cells\n", file},
        {"broken", "sheet: [kaputt\n", file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add_company(QStringLiteral("firma"), "seller:\n  name: Firma\n", c.mapping);
        // The mapping file is removed and then written only when the case has content, so "no
        // mapping" really has no file.
        QFile::remove(store()._company_mapping(QStringLiteral("firma")));
        if (!c.mapping.isEmpty())
            write(store()._company_mapping(QStringLiteral("firma")), c.mapping);
        open_app();
        SettingsDialog* dialog = open_settings();
        ASSERT_NE(dialog, nullptr);
        // With no file, a hint is shown. The sheet name is trimmed, and a missing sheet or broken
        // YAML shows only the file line.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("mapping_state"))->text(), c.state);
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
        close_window();
    }
}

TEST_F(SettingsDialogTest, LeavingWithUnsavedChangesAsksAndNoStays)
{
    const QByteArray original = "seller:\n  name: Firma\n";
    const struct {
        const char* way;
        std::function<void(SettingsDialog*)> leave;
    } ways[] = {
        {"Abbrechen", [](SettingsDialog* dialog) { click(dialog, QStringLiteral("Abbrechen")); }},
        {"Esc", [](SettingsDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"title bar", [](SettingsDialog* dialog) { dialog->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        boxes.shown.clear();
        SettingsDialog* dialog = open_on(original);
        ASSERT_NE(dialog, nullptr);
        // The QPointer turns null once the dialog is deleted, which shows whether leaving really
        // closed it.
        const QPointer<SettingsDialog> open = dialog;

        type(dialog, "seller.city", QStringLiteral("Leipzig"));
        // The scripted "no" keeps the dialog open with the typed entry.
        boxes.answers = {false};
        way.leave(dialog);
        ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("Änderungen verwerfen?")});
        EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Question);
        EXPECT_EQ(boxes.shown[0].parent, dialog);
        // Gives a deferred close or deletion time to happen before checking that none did.
        QTest::qWait(20);
        ASSERT_FALSE(open.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field(dialog, "seller.city")->text(), QStringLiteral("Leipzig"));

        boxes.answers = {true};
        way.leave(dialog);
        // Leaving again asks a second time. The "yes" closes the dialog, and the file keeps its
        // original bytes.
        EXPECT_EQ(boxes.shown.size(), 2u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }));
        EXPECT_EQ(read(config()), original);
        close_window();
    }
}

TEST_F(SettingsDialogTest, LeavingWithoutChangesOrAfterSavingAsksNothing)
{
    // The file's body template holds "\r\n". Opening and leaving with Escape asks nothing, so that
    // text alone does not count as a change.
    SettingsDialog* dialog = open_on("seller:\n  name: Firma\nemail:\n  body_template: \"Zeile\\r\\nZeile\"\n");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));

    dialog = open_settings();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "seller.city", QStringLiteral("Leipzig"));
    // A silent save (the companies tab saves so before a switch) makes the entries the saved ones.
    ASSERT_TRUE(dialog->_save(true));
    // An entry typed back to what was saved is no change either.
    type(dialog, "seller.street", QStringLiteral("Weg 1"));
    // The street is typed and then cleared back to its saved empty value, which is no change
    // either.
    type(dialog, "seller.street", QString());
    click(dialog, QStringLiteral("Abbrechen"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.titles().join(',').toStdString();
    // The silent save had already written the city, and no box was shown on leaving.
    EXPECT_TRUE(read(config()).contains("city: Leipzig"));
}

TEST_F(SettingsDialogTest, ClosedWhileTheStoreLooksUpThePasswordTheDialogIsLeftAlone)
{
    add_company(QStringLiteral("firma"), "seller:\n  name: Firma\nemail:\n  smtp_host: smtp.example.org\n  smtp_user: u\n");
    credentials.entries.insert(QStringLiteral("Tabulon SMTP|u@smtp.example.org"), QStringLiteral("geheim"));
    open_app();
    // The keyring asks its user for the unlock password; meanwhile the user closes the dialog.
    QPointer<SettingsDialog> during;
    // The hook runs while the store answers the lookup. During that time the password field and
    // the save button are disabled, and Escape closes the dialog.
    credentials.while_answering = [&] {
        during = settings_dialog();
        ASSERT_NE(during, nullptr);
        EXPECT_FALSE(field(during, "password")->isEnabled());
        EXPECT_FALSE(field<QPushButton>(during, "save")->isEnabled());
        QTest::keyClick(during, Qt::Key_Escape);
    };
    // Closed during the lookup, the dialog is not returned and is deleted. No box is shown and the
    // stored entry is untouched.
    EXPECT_EQ(open_settings(), nullptr);
    EXPECT_TRUE(during.isNull());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.titles().join(',').toStdString();
    EXPECT_EQ(credentials.entries.value(QStringLiteral("Tabulon SMTP|u@smtp.example.org")), QStringLiteral("geheim"));

    // Once answered, the password is there and the dialog can be saved.
    SettingsDialog* dialog = open_settings();
    ASSERT_NE(dialog, nullptr);
    // Opened again with the store answering, the password is filled in and the dialog can be
    // saved.
    EXPECT_EQ(field(dialog, "password")->text(), QStringLiteral("geheim"));
    EXPECT_TRUE(field(dialog, "password")->isEnabled());
    EXPECT_TRUE(field<QPushButton>(dialog, "save")->isEnabled());
}

TEST_F(SettingsDialogTest, ClosedWhileTheStoreSavesThePasswordTheFileIsNotWritten)
{
    const QByteArray original = "seller:\n  name: Firma\nemail:\n  smtp_host: smtp.example.org\n  smtp_user: u\n";
    SettingsDialog* dialog = open_on(original);
    ASSERT_NE(dialog, nullptr);
    const QPointer<SettingsDialog> open = dialog;
    type(dialog, "seller.name", QStringLiteral("Neuer Name"));
    type(dialog, "password", QStringLiteral("neu"));
    boxes.answers = {true};
    // The hook runs while the store writes the password. The disabled save button prevents a
    // second save, and closing asks to discard.
    credentials.while_answering = [&] {
        // A second click while the store answers starts no second save.
        EXPECT_FALSE(field<QPushButton>(dialog, "save")->isEnabled());
        dialog->close();
    };
    click(dialog, QStringLiteral("Speichern"));

    // The "yes" to discard closes the dialog. The file and the window title stay as before.
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Änderungen verwerfen?")});
    EXPECT_EQ(read(config()), original);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Firma"));
    // The store received the one password write, and there was no second save.
    EXPECT_EQ(credentials.writes, 1);
}

TEST_F(SettingsDialogTest, APasswordTheStoreDidNotGiveOutIsNeverDeletedBySaving)
{
    add_company(QStringLiteral("firma"), "seller:\n  name: Firma\nemail:\n  smtp_host: smtp.example.org\n  smtp_user: u\n");
    const QString entry = QStringLiteral("Tabulon SMTP|u@smtp.example.org");
    credentials.entries.insert(entry, QStringLiteral("geheim"));
    open_app();
    const struct {
        const char* name;
        std::optional<QString> typed;
        QString stored;
    } cases[] = {
        {"field left alone", std::nullopt, QStringLiteral("geheim")},
        {"new password typed", QStringLiteral("neu"), QStringLiteral("neu")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored password.
        credentials.entries.insert(entry, QStringLiteral("geheim"));
        // Locked when the dialog opens, unlocked by the time the user saves.
        credentials.reachable = false;
        // The store is unreachable while the dialog opens and reachable again before it saves.
        SettingsDialog* dialog = open_settings();
        ASSERT_NE(dialog, nullptr);
        credentials.reachable = true;
        // A password that could not be read leaves the field empty, and its placeholder says it
        // stays unchanged.
        EXPECT_EQ(field(dialog, "password")->text(), QString());
        EXPECT_EQ(field(dialog, "password")->placeholderText(),
                  QStringLiteral("nicht lesbar – bleibt beim Speichern unverändert"));
        type(dialog, "seller.city", QStringLiteral("Leipzig"));
        if (c.typed)
            type(dialog, "password", *c.typed);
        click(dialog, QStringLiteral("Speichern"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));
        // Saving with the field untouched keeps the stored password. Typing a new one replaces it.
        EXPECT_EQ(credentials.entries.value(entry), c.stored);
        EXPECT_TRUE(read(config()).contains("city: Leipzig"));
    }
}
