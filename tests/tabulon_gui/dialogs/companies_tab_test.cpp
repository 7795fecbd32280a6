/*
 * GUI tests for the companies tab of the settings dialog, run over a real data root. In it, each
 * company is a folder named by its slug that holds a config and an optional mapping, and
 * companies.json names the active slug. Each test seeds companies, opens the app and then the
 * settings dialog, and clicks the tab's buttons by their text. DialogHarness supplies scripted
 * answers for name prompts and message boxes and records what was shown. Checks cover the folders
 * on disk, the stored active slug, the main window's title and company combo, and whether the
 * dialog stays open or is replaced by one for the newly active company.
 */
#include "dialog_harness.h"

#include "invoice_parser/company_config.h"
#include "tabulon_gui/companies_tab.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>

#include <unistd.h>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// A minimal YAML config whose non-default SMTP port 2525 lets a copied config be recognized by
// that value.
QByteArray config_named(const char* name)
{
    return QByteArray("seller:\n  name: ") + name + "\nemail:\n  smtp_port: 2525\n";
}

// The settings dialog's companies tab over a real data root: companies A and B (A active) unless
// a test writes others first.
class CompaniesTabTest : public DialogHarness
{
protected:
    void two_companies()
    {
        // Company a also gets a one-line mapping file; b is given none here. Writing
        // companies.json after both makes a the active company.
        add_company(QStringLiteral("a"), config_named("Anton AG"), "sheet: Rechnung\n");
        add_company(QStringLiteral("b"), config_named("Berta KG"));
        write(root() + QStringLiteral("/companies.json"), R"({"active": "a"})");
    }
    SettingsDialog* open_tab()
    {
        // The app must be open first. EXPECT_NE is used rather than ASSERT_NE because gtest's
        // ASSERT macros can only return from void functions, so a missing dialog fails the test
        // and null is returned.
        open_app();
        SettingsDialog* dialog = open_settings();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static QListWidget* list(SettingsDialog* dialog) { return field<QListWidget>(dialog, "companies"); }
    // These are the visible row texts, including the "   ← aktiv" marker and any slug suffix, so
    // tests compare display strings, not slugs.
    static QStringList rows(SettingsDialog* dialog)
    {
        QStringList result;
        for (int i = 0; i < list(dialog)->count(); ++i)
            result << list(dialog)->item(i)->text();
        return result;
    }
    static void select(SettingsDialog* dialog, int row) { list(dialog)->setCurrentRow(row); }
    QStringList combo_entries()
    {
        // The main window's company combo, read to see what the window offers after an action in
        // the tab.
        auto* combo = window().findChild<QComboBox*>(QStringLiteral("company_combo"));
        QStringList result;
        for (int i = 0; i < combo->count(); ++i)
            result << combo->itemText(i);
        return result;
    }
    // The active slug as stored in the state file, or an empty string when the state has no
    // "active" key.
    QString state_active() { return QString::fromStdString(store()._read_state().value("active", std::string())); }
    // The dialog may close after the click returns, so this polls instead of checking once.
    bool dialog_gone() { return QTest::qWaitFor([&] { return settings_dialog() == nullptr; }); }
};

}  // namespace

TEST_F(CompaniesTabTest, TheListMarksTheActiveCompanyAndShowsWhereTheyAre)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    // Rows are ordered by display name, and only the active one carries the arrow marker.
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("Anton AG   ← aktiv"), QStringLiteral("Berta KG")}));
    EXPECT_EQ(list(dialog)->currentRow(), 0);
    EXPECT_EQ(field<QLabel>(dialog, "companies_info")->text(), QStringLiteral("Speicherort: ") + store().companies_folder());
}

TEST_F(CompaniesTabTest, NewCompanyAnsweredNoStaysInTheListNotActiveAndTheDialogStaysOpen)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    // Leading and trailing spaces are trimmed. The slug transliterates umlauts and drops the
    // ampersand: "Cäsar & Söhne" becomes caesar-soehne.
    desktop.text_answers = {QStringLiteral("  Cäsar & Söhne  ")};
    boxes.answers = {false};
    click(dialog, QStringLiteral("Neu …"));

    EXPECT_EQ(desktop.text_requests.at(0).title, QStringLiteral("Neue Firma anlegen"));
    EXPECT_EQ(desktop.text_requests.at(0).detail, QStringLiteral("Firmenname:"));
    EXPECT_TRUE(QFileInfo::exists(store()._company_config(QStringLiteral("caesar-soehne"))));
    EXPECT_TRUE(rows(dialog).contains(QStringLiteral("Cäsar & Söhne")));
    EXPECT_TRUE(combo_entries().contains(QStringLiteral("Cäsar & Söhne")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Firma angelegt"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("„Cäsar & Söhne“ wurde angelegt.\n\nJetzt zu dieser Firma wechseln\n"
                                                  "und die Verkäuferdaten eintragen?"));
    // The switch question is parented to the settings dialog rather than to the main window.
    EXPECT_EQ(boxes.shown[0].parent, dialog);
    EXPECT_EQ(state_active(), QStringLiteral("a"));
    EXPECT_EQ(settings_dialog(), dialog);

    // No example mapping, and folders of its own beside the first company's.
    EXPECT_FALSE(QFileInfo::exists(store()._company_mapping(QStringLiteral("caesar-soehne"))));
    // A new company's output folder is a subfolder named after its display name, not its slug,
    // under the default output directory, with Archiv inside it.
    const OutputConfig output = CompanyConfig::load(store()._company_config(QStringLiteral("caesar-soehne"))).output;
    EXPECT_EQ(output.directory, default_output_directory() + QStringLiteral("/Cäsar & Söhne"));
    EXPECT_EQ(output.archive_directory, default_output_directory() + QStringLiteral("/Cäsar & Söhne/Archiv"));
}

TEST_F(CompaniesTabTest, NewCompanyAnsweredYesSavesSwitchesAndReopensForIt)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    type(dialog, "seller.street", QStringLiteral("Getippt 1"));
    desktop.text_answers = {QStringLiteral("Cäsar")};
    boxes.answers = {true};
    click(dialog, QStringLiteral("Neu …"));

    // What was typed went into the company being edited before the switch.
    EXPECT_TRUE(read(store()._company_config(QStringLiteral("a"))).contains("Getippt 1"));
    // Answering yes makes the new company active in the window and the state file. The title shows
    // the display name, not the slug.
    EXPECT_EQ(window().active_slug(), QStringLiteral("caesar"));
    EXPECT_EQ(state_active(), QStringLiteral("caesar"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Cäsar"));
    // The new dialog may take the old one's address once that is freed: wait for the old one to go.
    const QPointer<SettingsDialog> closed = dialog;
    SettingsDialog* again = nullptr;
    // Both conditions are needed, because findChild alone could still return the old dialog while
    // it waits to be deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        again = window().findChild<SettingsDialog*>();
        return closed.isNull() && again != nullptr;
    }));
    EXPECT_EQ(again->config_path(), store()._company_config(QStringLiteral("caesar")));
    // The seller name is prefilled from the name typed when the company was created.
    EXPECT_EQ(field(again, "seller.name")->text(), QStringLiteral("Cäsar"));
    // A fresh company has no mapping yet: the mapping form starts empty.
    EXPECT_EQ(field<QLabel>(again, "mapping_state")->text(), QStringLiteral("Noch kein Mapping hinterlegt – bitte konfigurieren."));
}

TEST_F(CompaniesTabTest, DuplicateCopiesConfigurationAndMappingUnderTheNewName)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    select(dialog, 0);
    // The prompt is prefilled with the name plus " (Kopie)". Accepting it unchanged gives the slug
    // anton-ag-kopie, with the parentheses dropped.
    desktop.text_answers = {QStringLiteral("Anton AG (Kopie)")};
    boxes.answers = {false};
    click(dialog, QStringLiteral("Duplizieren …"));

    EXPECT_EQ(desktop.text_requests.at(0).title, QStringLiteral("Firma duplizieren"));
    EXPECT_EQ(desktop.text_requests.at(0).initial_text, QStringLiteral("Anton AG (Kopie)"));
    const QString copy = QStringLiteral("anton-ag-kopie");
    // Port 2525 from config_named shows the config was copied rather than created fresh; the
    // mapping must match byte for byte.
    EXPECT_TRUE(read(store()._company_config(copy)).contains("smtp_port: 2525"));
    EXPECT_EQ(read(store()._company_mapping(copy)), "sheet: Rechnung\n");
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Firma dupliziert")});
    EXPECT_EQ(rows(dialog).size(), 3);
    // The copy never writes into the original's output folder or archive.
    const OutputConfig original = CompanyConfig::load(store()._company_config(QStringLiteral("a"))).output;
    const OutputConfig copied = CompanyConfig::load(store()._company_config(copy)).output;
    // The original keeps the default output directory itself, while the copy gets a subfolder
    // named after the copy.
    EXPECT_EQ(original.directory, default_output_directory());
    EXPECT_EQ(copied.directory, default_output_directory() + QStringLiteral("/Anton AG (Kopie)"));
    EXPECT_EQ(copied.archive_directory, default_output_directory() + QStringLiteral("/Anton AG (Kopie)/Archiv"));
}

TEST_F(CompaniesTabTest, TwoCompaniesOfOneNameAreToldApartAndEachCanBeActivated)
{
    add_company(QStringLiteral("gleich"), config_named("Gleich GmbH"));
    add_company(QStringLiteral("gleich-2"), config_named("Gleich GmbH"));
    write(root() + QStringLiteral("/companies.json"), R"({"active": "gleich"})");
    SettingsDialog* dialog = open_tab();
    // Both folders carry the same seller name, so each row adds its slug in parentheses, and the
    // window title does the same once a company is activated.
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("Gleich GmbH (gleich)   ← aktiv"), QStringLiteral("Gleich GmbH (gleich-2)")}));
    select(dialog, 1);
    click(dialog, QStringLiteral("Aktiv setzen"));
    EXPECT_EQ(window().active_slug(), QStringLiteral("gleich-2"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Gleich GmbH (gleich-2)"));
}

TEST_F(CompaniesTabTest, RenamingTheEditedActiveCompanyMovesItsFolderAndASaveKeepsTheName)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    select(dialog, 0);
    desktop.text_answers = {QStringLiteral("Zeppelin GmbH")};
    // Renaming the active company that the dialog is editing moves folder a, mapping included, to
    // the new slug zeppelin-gmbh. The state, the store, the window and the dialog's config path
    // all follow without any message box.
    click(dialog, QStringLiteral("Umbenennen …"));

    const QString moved = store()._company_config(QStringLiteral("zeppelin-gmbh"));
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("a"))));
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_EQ(read(store()._company_mapping(QStringLiteral("zeppelin-gmbh"))), "sheet: Rechnung\n");
    EXPECT_EQ(state_active(), QStringLiteral("zeppelin-gmbh"));
    EXPECT_EQ(store().active_config_path(), moved);
    EXPECT_EQ(window().active_slug(), QStringLiteral("zeppelin-gmbh"));
    EXPECT_EQ(dialog->config_path(), moved);
    EXPECT_EQ(field(dialog, "seller.name")->text(), QStringLiteral("Zeppelin GmbH"));
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("Berta KG"), QStringLiteral("Zeppelin GmbH   ← aktiv")}));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Zeppelin GmbH"));
    EXPECT_TRUE(boxes.shown.empty());

    // Saving afterwards must write to the moved config and must not bring back a folder under the
    // old slug a.
    click(dialog, QStringLiteral("Speichern"));
    EXPECT_TRUE(read(moved).contains("name: Zeppelin GmbH"));
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("a"))));
}

TEST_F(CompaniesTabTest, RenamingKeepsTheFolderForTheSameSlugAndNumbersATakenOne)
{
    // The slug mueller-gmbh is what "Müller GmbH" transliterates to, so the folder already matches
    // the name.
    add_company(QStringLiteral("mueller-gmbh"), config_named("Müller GmbH"));
    add_company(QStringLiteral("b"), config_named("Berta KG"));
    write(root() + QStringLiteral("/companies.json"), R"({"active": "b"})");
    SettingsDialog* dialog = open_tab();
    ASSERT_EQ(rows(dialog), (QStringList{QStringLiteral("Berta KG   ← aktiv"), QStringLiteral("Müller GmbH")}));

    // Müller and Mueller give the same slug: only the name changes.
    select(dialog, 1);
    desktop.text_answers = {QStringLiteral("Mueller GmbH")};
    click(dialog, QStringLiteral("Umbenennen …"));
    EXPECT_TRUE(read(store()._company_config(QStringLiteral("mueller-gmbh"))).contains("name: Mueller GmbH"));
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("Berta KG   ← aktiv"), QStringLiteral("Mueller GmbH")}));

    // "B" slugs to the folder of Berta KG: the renamed company gets "b-2".
    select(dialog, 1);
    desktop.text_answers = {QStringLiteral("B")};
    // The old mueller-gmbh folder is removed and Berta KG's folder b keeps its config. Because
    // Berta is active, the state and the dialog's path stay on b, and the numbering raises no
    // message box.
    click(dialog, QStringLiteral("Umbenennen …"));
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("mueller-gmbh"))));
    EXPECT_TRUE(read(store()._company_config(QStringLiteral("b-2"))).contains("name: B\n"));
    EXPECT_TRUE(read(store()._company_config(QStringLiteral("b"))).contains("Berta KG"));
    EXPECT_EQ(state_active(), QStringLiteral("b"));
    EXPECT_EQ(dialog->config_path(), store()._company_config(QStringLiteral("b")));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CompaniesTabTest, ActivateSwitchesAndReopensButNotForTheActiveCompany)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    select(dialog, 0);
    // Activating the company that is already active changes nothing: the same dialog stays open
    // and the state keeps a.
    click(dialog, QStringLiteral("Aktiv setzen"));
    EXPECT_EQ(settings_dialog(), dialog);
    EXPECT_EQ(state_active(), QStringLiteral("a"));

    select(dialog, 1);
    click(dialog, QStringLiteral("Aktiv setzen"));
    // Activating another company switches the window and closes this dialog, and a new dialog is
    // opened for b.
    EXPECT_EQ(window().active_slug(), QStringLiteral("b"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Berta KG"));
    // The new dialog may take the old one's address once that is freed: wait for the old one to go.
    const QPointer<SettingsDialog> closed = dialog;
    SettingsDialog* again = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        again = window().findChild<SettingsDialog*>();
        return closed.isNull() && again != nullptr;
    }));
    EXPECT_EQ(again->config_path(), store()._company_config(QStringLiteral("b")));
}

TEST_F(CompaniesTabTest, OpenFolderHandsTheCompanyFolderToTheFileManager)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    select(dialog, 1);
    click(dialog, QStringLiteral("Ordner öffnen"));
    // The folder handed over is recorded in desktop.opened_folders and is the selected company's
    // own folder.
    EXPECT_EQ(desktop.opened_folders, QStringList{store()._company_dir(QStringLiteral("b"))});
}

TEST_F(CompaniesTabTest, DeletingTheActiveCompanyActivatesTheNextAndClosesTheDialog)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    // This unsaved edit must be discarded when its company is deleted, not saved into b, which
    // becomes active next.
    type(dialog, "seller.name", QStringLiteral("nicht speichern"));
    select(dialog, 0);
    boxes.answers = {true};
    click(dialog, QStringLiteral("Löschen"));

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Firma löschen"));
    // The confirmation names the folder being removed and says that invoices already produced are
    // kept.
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("„Anton AG“ wirklich löschen?\n\nDer Ordner\n%1\nwird mit Konfiguration "
                                                  "und Mapping entfernt.\nBereits erzeugte Rechnungen bleiben erhalten.")
                                       .arg(store()._company_dir(QStringLiteral("a"))));
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("a"))));
    EXPECT_EQ(state_active(), QStringLiteral("b"));
    EXPECT_EQ(window().active_slug(), QStringLiteral("b"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tabulon — Berta KG"));
    // The window's combo drops a at once, leaving only Berta KG.
    EXPECT_EQ(combo_entries(), QStringList{QStringLiteral("Berta KG")});
    EXPECT_TRUE(dialog_gone());
    EXPECT_FALSE(read(store()._company_config(QStringLiteral("b"))).contains("nicht speichern"));
}

TEST_F(CompaniesTabTest, DeletingAnotherCompanyKeepsTheDialogAndTheLastOneCannotGo)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    select(dialog, 1);
    boxes.answers = {true};
    // Deleting a company other than the active one keeps this dialog open. After that, the last
    // remaining company is refused with "Nicht möglich" without any confirmation being asked, and
    // its config stays.
    click(dialog, QStringLiteral("Löschen"));
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("b"))));
    EXPECT_EQ(rows(dialog), QStringList{QStringLiteral("Anton AG   ← aktiv")});
    EXPECT_EQ(settings_dialog(), dialog);

    boxes.shown.clear();
    select(dialog, 0);
    click(dialog, QStringLiteral("Löschen"));
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Nicht möglich")});
    EXPECT_TRUE(QFileInfo::exists(store()._company_config(QStringLiteral("a"))));
}

TEST_F(CompaniesTabTest, ACompanyWhoseInvoicesLieInItsFolderIsNotDeleted)
{
    two_companies();
    // Berta writes beside its config.yaml, into its own company folder.
    add_company(QStringLiteral("b"), "seller:\n  name: Berta KG\noutput:\n  directory: rechnungen\n"
                                     "  archive_directory: ''\n");
    const QString invoices = store()._company_dir(QStringLiteral("b")) + QStringLiteral("/rechnungen");
    // The relative output directory resolves inside b's company folder, so one PDF lies in that
    // folder and another in its Archiv subfolder.
    write(invoices + QStringLiteral("/RE_1.pdf"), "%PDF-1.7");
    write(invoices + QStringLiteral("/Archiv/RE_1.pdf"), "%PDF-1.7");
    SettingsDialog* dialog = open_tab();
    select(dialog, 1);
    // No answer is scripted: the delete is refused with a warning before any confirmation, listing
    // both folders that hold a file and leaving every file and the row in place.
    click(dialog, QStringLiteral("Löschen"));

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Warning);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Firma nicht gelöscht"));
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("„Berta KG“ wird nicht gelöscht")));
    // The trailing newline makes this match the output folder's own line, not merely the prefix of
    // its Archiv path.
    EXPECT_TRUE(boxes.shown[0].text.contains(invoices + QStringLiteral("\n"))) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(invoices + QStringLiteral("/Archiv"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(read(invoices + QStringLiteral("/RE_1.pdf")), "%PDF-1.7");
    EXPECT_EQ(read(invoices + QStringLiteral("/Archiv/RE_1.pdf")), "%PDF-1.7");
    EXPECT_TRUE(QFileInfo::exists(store()._company_config(QStringLiteral("b"))));
    EXPECT_EQ(rows(dialog).size(), 2);

    // Once the invoices are moved away, the company can go.
    ASSERT_TRUE(QDir(invoices).removeRecursively());
    boxes.shown.clear();
    boxes.answers = {true};
    click(dialog, QStringLiteral("Löschen"));
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Firma löschen")});
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("b"))));
}

TEST_F(CompaniesTabTest, NoSelectionAndCancelledOrEmptyNamesChangeNothing)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    // clearSelection leaves Qt's current item set, so setCurrentRow(-1) is also needed for a state
    // with no current row.
    list(dialog)->clearSelection();
    list(dialog)->setCurrentRow(-1);
    for (const char* button : {"Duplizieren …", "Umbenennen …", "Aktiv setzen", "Ordner öffnen", "Löschen"})
        click(dialog, QString::fromUtf8(button));
    // Each of the five buttons refuses with a box of its own, so five identical titles are
    // expected.
    EXPECT_EQ(boxes.titles(), QStringList(5, QStringLiteral("Keine Auswahl")));

    boxes.shown.clear();
    // The first prompt is cancelled (nullopt) and shows no box. The second answer is only spaces,
    // trims to empty, and gives "Name fehlt". Either way only folders a and b remain.
    desktop.text_answers = {std::nullopt, QStringLiteral("   ")};
    click(dialog, QStringLiteral("Neu …"));
    click(dialog, QStringLiteral("Neu …"));
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Name fehlt")});
    EXPECT_EQ(QDir(store().companies_folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(CompaniesTabTest, AVanishedCompanyIsReportedAndNotBroughtBack)
{
    two_companies();
    SettingsDialog* dialog = open_tab();
    // Folder b is removed while its row is still listed in the open dialog.
    ASSERT_TRUE(QDir(store()._company_dir(QStringLiteral("b"))).removeRecursively());
    for (const char* button : {"Umbenennen …", "Duplizieren …", "Aktiv setzen", "Ordner öffnen"}) {
        SCOPED_TRACE(button);
        boxes.shown.clear();
        // The row is looked up by its text each round, because a refusal may drop it from the
        // list; indexOf then gives -1, which leaves no current row.
        select(dialog, static_cast<int>(rows(dialog).indexOf(QStringLiteral("Berta KG"))));
        if (list(dialog)->currentRow() < 0) {
            // Already dropped from the list by the previous refusal.
            EXPECT_EQ(rows(dialog), QStringList{QStringLiteral("Anton AG   ← aktiv")});
            break;
        }
        click(dialog, QString::fromUtf8(button));
        EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Firma nicht gefunden")});
    }
    // None of the actions recreates the folder, none reaches the file manager, and the window's
    // combo drops b as well.
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir(QStringLiteral("b"))));
    EXPECT_TRUE(desktop.opened_folders.isEmpty());
    EXPECT_EQ(combo_entries(), QStringList{QStringLiteral("Anton AG")});
}

TEST_F(CompaniesTabTest, AReadOnlyDataRootRefusesNewCompaniesWithAMessage)
{
    // Folder permissions do not restrict root, so the read-only setup would refuse nothing when
    // run as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "als root greifen Ordnerrechte nicht; ohne root-Rechte ausführen";
    two_companies();
    SettingsDialog* dialog = open_tab();
    const QString folder = store().companies_folder();
    // Read and enter without write means no folder can be created in, or renamed within, the
    // companies folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    desktop.text_answers = {QStringLiteral("Cäsar"), QStringLiteral("Anton neu")};
    click(dialog, QStringLiteral("Neu …"));
    select(dialog, 0);
    click(dialog, QStringLiteral("Umbenennen …"));
    // Write permission is restored before any assertion, so an early failure cannot leave a folder
    // whose entries can no longer be removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Firma nicht angelegt"));
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Ordner nicht umbenannt"));
    // The rename goes only halfway: the name in the config changes but the folder cannot move, and
    // the box says so.
    EXPECT_TRUE(boxes.shown[1].text.startsWith(QStringLiteral("Die Firma heißt jetzt „Anton neu“.")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The new name stands in the old folder, and the store and window still point there.
    EXPECT_TRUE(read(store()._company_config(QStringLiteral("a"))).contains("Anton neu"));
    EXPECT_EQ(state_active(), QStringLiteral("a"));
    EXPECT_EQ(window().active_slug(), QStringLiteral("a"));
    EXPECT_EQ(dialog->config_path(), store()._company_config(QStringLiteral("a")));
    EXPECT_EQ(field(dialog, "seller.name")->text(), QStringLiteral("Anton neu"));
}
