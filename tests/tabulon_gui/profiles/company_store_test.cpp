/*
 * Tests the company store over a temporary data root. It covers where each company's folder,
 * config.yaml and excel_mapping.yaml lie, how companies are listed and named, and how new ones are
 * created fresh or copied with output folders of their own. It also covers how the legacy root
 * files become the first company, how empty folders are pruned and how companies.json records the
 * active one. The StoreTest fixture supplies the store and file helpers, and several tests reload
 * it over another root. Results are checked on disk by exact file text, entry lists and log lines.
 */
#include "fake_credential_store.h"
#include "store_fixture.h"

#include "invoice_parser/company_config.h"
#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::modification_time;
using tabulon::test::StoreTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A time in the past with a fraction below the millisecond, which a copy must keep as well.
void backdate(const QString& path)
{
    using namespace std::chrono_literals;
    // Moves the time back by 1000 hours and 123456789 nanoseconds, so a copy that rounded the time
    // to milliseconds or seconds would no longer compare equal.
    std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath(),
                                     modification_time(path) - 1000h - 123'456'789ns);
}

// Reduces listed companies to their slugs for ElementsAre.
std::vector<QString> slugs(const std::vector<CompanyEntry>& companies)
{
    std::vector<QString> result;
    for (const CompanyEntry& company : companies)
        result.push_back(company.slug);
    return result;
}

}  // namespace

TEST_F(StoreTest, PathsOfTheDataRoot)
{
    EXPECT_EQ(store().data_root(), root());
    EXPECT_EQ(store()._company_dir("a"), at_root("firmen/a"));
    EXPECT_EQ(store()._company_config("a"), at_root("firmen/a/config.yaml"));
    EXPECT_EQ(store()._company_mapping("a"), at_root("firmen/a/excel_mapping.yaml"));
    EXPECT_EQ(store().state_file_path(), at_root("companies.json"));
    // Until the store is initialised, the active paths are the legacy files.
    EXPECT_EQ(store().active_config_path(), at_root("config.yaml"));
    EXPECT_EQ(store().active_mapping_path(), at_root("excel_mapping.yaml"));
    EXPECT_EQ(store().scrubbed_count(), 0);
    // Assets resolve under resources in the temporary directory, not under the data root.
    EXPECT_EQ(store()._asset_path("assets/logo.png"), temp("resources/assets/logo.png"));
}

// Sorting lowers the names and compares character codes, so Ärzte GmbH comes after every ASCII
// name, and the equal lowered names gleich and Gleich come out in slug order. Broken YAML and a
// blank name are listed under the slug. A folder without config.yaml and a plain file are left
// out.
TEST_F(StoreTest, ListsCompaniesByLowerCasedNameInCharacterCodeOrder)
{
    EXPECT_TRUE(store()._list_companies().empty());  // no firmen/ at all

    add_company("c", "beta");
    add_company("b", "Alpha");
    add_company("a", "Ärzte GmbH");
    add_company("gleich-2", "Gleich");
    add_company("gleich", "gleich");
    add_company("leer", "   ");
    write(store()._company_config("kaputt"), "seller: [name\n");
    QDir().mkpath(store()._company_dir("ohne-config"));
    write(at_root("firmen/datei"), "x");

    const std::vector<CompanyEntry> companies = store()._list_companies();
    EXPECT_THAT(companies, ElementsAre(CompanyEntry{"b", "Alpha"}, CompanyEntry{"c", "beta"},
                                       CompanyEntry{"gleich", "gleich"}, CompanyEntry{"gleich-2", "Gleich"},
                                       CompanyEntry{"kaputt", "kaputt"}, CompanyEntry{"leer", "leer"},
                                       CompanyEntry{"a", "Ärzte GmbH"}));
}

// The name is trimmed, and a number is taken as its text. An empty file, a missing or empty name,
// a seller that is not a map, a list at the root and broken YAML all give the slug, as does a
// company that does not exist.
TEST_F(StoreTest, CompanyNameFallsBackToTheSlug)
{
    const struct {
        const char* content;
        const char* name;
    } cases[] = {
        {"seller:\n  name: '  Holz AG  '\n", "Holz AG"},
        {"seller:\n  name: 4711\n", "4711"},
        {"", "firma-x"},
        {"seller:\n", "firma-x"},
        {"seller:\n  name:\n", "firma-x"},
        {"seller: [1, 2]\n", "firma-x"},
        {"- eine Liste\n", "firma-x"},
        {"seller: {name: 'offen\n", "firma-x"},
    };
    for (const auto& c : cases) {
        write(store()._company_config("firma-x"), c.content);
        EXPECT_EQ(store()._company_name("firma-x"), QString::fromUtf8(c.name)) << c.content;
    }
    EXPECT_EQ(store()._company_name("gibt-es-nicht"), "gibt-es-nicht");
}

TEST_F(StoreTest, FreshCompanyGetsTheDefaultConfigurationItsOwnFoldersAndNoMapping)
{
    // A fresh company must not take over this mapping at the root.
    write(at_root("excel_mapping.yaml"), "mode: keyword_scan\n");

    const QString slug = store()._create_company("Müller & Söhne GmbH");
    EXPECT_EQ(slug, "mueller-soehne-gmbh");

    const CompanyConfig config = CompanyConfig::load(store()._company_config(slug));
    EXPECT_EQ(config.seller.name, "Müller & Söhne GmbH");
    EXPECT_EQ(config.seller.country_code, "DE");
    // The output folder is eRechnungen in the home folder plus the full company name, not the
    // slug, and the archive is its Archiv subfolder.
    EXPECT_EQ(config.output.directory, QDir::homePath() + "/eRechnungen/Müller & Söhne GmbH");
    EXPECT_EQ(config.output.archive_directory, QDir::homePath() + "/eRechnungen/Müller & Söhne GmbH/Archiv");
    EXPECT_EQ(config.output.filename_pattern, "RE_{invoice_number}_{date}");
    EXPECT_EQ(config.output.formats, QStringList{"zugferd"});
    EXPECT_FALSE(config.email.enabled);
    EXPECT_EQ(config.email.smtp_port(), 587);
    EXPECT_TRUE(config.email.use_tls);

    // Sorted keys, block style, typed values unquoted.
    const QByteArray text = read(store()._company_config(slug));
    // Empty strings are written quoted, as "", which keeps them strings rather than nulls when
    // read back.
    EXPECT_TRUE(text.startsWith("briefpapier_path: \"\"\nemail:\n  enabled: false\n  smtp_port: 587\n"
                                "  use_tls: true\noutput:\n"))
        << text.toStdString();
    EXPECT_THAT(text.toStdString(), HasSubstr("  formats:\n    - zugferd\n"));
    EXPECT_THAT(text.toStdString(), HasSubstr("seller:\n  bank_name: \"\"\n  bic: \"\"\n  city: \"\"\n"
                                              "  company_id: \"\"\n  contact_email: \"\"\n"));

    // The template's example cells would read some other workbook: the company starts without a
    // mapping, and the window asks for one.
    EXPECT_FALSE(QFileInfo::exists(store()._company_mapping(slug)));
}

TEST_F(StoreTest, ACompanysOutputFolderIsItsCleanedNameAndMeetsNoOtherCompanysFolders)
{
    // The characters / : ? < > become underscores, and spaces and dots at both ends are removed. A
    // device name gets an underscore, and a name of only asterisks gives firma.
    const QString home = default_output_directory() + "/";
    const struct {
        const char* name;
        QString folder;
    } names[] = {
        {"Müller & Söhne GmbH", "Müller & Söhne GmbH"},
        {"Bau/Holz: Wer? <Wir>", "Bau_Holz_ Wer_ _Wir_"},
        {" .Punkt. ", "Punkt"},
        {"CON", "CON_"},
        {"***", "firma"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(store()._new_output_folder(n.name), home + n.folder);
    }

    // The first company writes into eRechnungen itself, its archive is eRechnungen/Archiv.
    write(store()._company_config("erste"), "seller:\n  name: Erste\n");
    // Another one names its folders relative to its config.yaml.
    write(store()._company_config("relativ"),
          "seller:\n  name: Relativ\noutput:\n  directory: ../../out\n  archive_directory: ''\n");
    // Archiv is taken by the first company's archive, so it becomes Archiv 2. erste is free
    // because that company writes into eRechnungen itself. Relativ's folders resolve outside
    // eRechnungen and block nothing.
    EXPECT_EQ(store()._new_output_folder("Archiv"), home + "Archiv 2");
    EXPECT_EQ(store()._new_output_folder("erste"), home + "erste");

    const QString tischlerei = store()._create_company("Tischlerei");
    // The second company with the same name gets slug tischlerei-2 and folder Tischlerei 2. A copy
    // of the first then lands on Tischlerei 3 because both folders are taken.
    const QString zweite = store()._create_company("Tischlerei");
    EXPECT_EQ(zweite, "tischlerei-2");
    EXPECT_EQ(CompanyConfig::load(store()._company_config(zweite)).output.directory, home + "Tischlerei 2");

    // A copy never keeps the original's folders, relative ones included.
    const QString copy = store()._create_company("Relativ", QString("relativ"));
    const OutputConfig copied = CompanyConfig::load(store()._company_config(copy)).output;
    EXPECT_EQ(copied.directory, home + "Relativ");
    EXPECT_EQ(copied.archive_directory, home + "Relativ/Archiv");
    const QString copy_of_copy = store()._create_company("Tischlerei", tischlerei);
    EXPECT_EQ(CompanyConfig::load(store()._company_config(copy_of_copy)).output.directory, home + "Tischlerei 3");
}

// A configured output or archive folder is reported when it lies inside the company folder and
// holds anything. The company folder itself always holds config.yaml, so it counts even without
// invoices. An empty rechnungen and a folder outside are left out.
TEST_F(StoreTest, InvoiceFoldersInsideTheCompanyFolderAreFound)
{
    const QString folder = store()._company_dir("firma");
    const struct {
        const char* name;
        QByteArray output;
        QStringList files;
        QStringList inside;
    } cases[] = {
        {"output inside with a PDF", "output:\n  directory: rechnungen\n", {"rechnungen/RE_1.pdf"},
         {folder + "/rechnungen"}},
        // An empty archive setting means the output folder's Archiv (a missing one the default).
        {"its archive too", "output:\n  directory: rechnungen\n  archive_directory: ''\n", {"rechnungen/Archiv/RE_1.pdf"},
         {folder + "/rechnungen", folder + "/rechnungen/Archiv"}},
        {"archive inside, output elsewhere", "output:\n  directory: /tmp\n  archive_directory: ./archiv\n",
         {"archiv/RE_1.xml"}, {folder + "/archiv"}},
        {"output inside but empty", "output:\n  directory: rechnungen\n", {}, {}},
        {"the company folder itself", "output:\n  directory: .\n", {}, {folder}},
        {"outside", "output:\n  directory: ../../../aus\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the folder in each case keeps files from an earlier case from being found.
        QDir(folder).removeRecursively();
        write(store()._company_config("firma"), "seller:\n  name: Firma\n" + c.output);
        // rechnungen exists in every case, so only the files written decide whether it is
        // reported.
        QDir().mkpath(folder + "/rechnungen");
        for (const QString& file : c.files)
            write(folder + "/" + file, "%PDF");
        EXPECT_EQ(store()._invoice_folders_inside("firma"), c.inside);
    }
}

// A copy keeps every key of the source, unknown ones included, and replaces only the seller name
// and the output folders. It takes the source's mapping only if the source has one, and the root
// mapping is never used.
TEST_F(StoreTest, CopiedCompanyTakesTheWholeSourceAndOnlyItsMapping)
{
    write(at_root("excel_mapping.yaml"), "mode: keyword_scan\n");
    write(store()._company_config("quelle"), "seller:\n  name: Quelle\n  iban: DE02\nemail:\n  enabled: true\n"
                                     "  smtp_host: mail.quelle.de\nunbekannt: bleibt\n");

    const QString without_mapping = store()._create_company("Quelle", QString("quelle"));
    EXPECT_EQ(without_mapping, "quelle-2");
    // Everything of the source but the name and the folders it writes into.
    const QByteArray own = default_output_directory().toUtf8() + "/Quelle";
    // Keys come out sorted, and the output section is new because the source had none.
    EXPECT_EQ(read(store()._company_config(without_mapping)),
              "email:\n  enabled: true\n  smtp_host: mail.quelle.de\noutput:\n  archive_directory: " + own
                  + "/Archiv\n  directory: " + own + "\nseller:\n  iban: DE02\n  name: Quelle\nunbekannt: bleibt\n");
    EXPECT_FALSE(QFileInfo::exists(store()._company_mapping(without_mapping)));

    write(store()._company_mapping("quelle"), "mode: named_ranges\n");
    write(store()._company_config("ohne-verkaeufer"), "");
    const QString copied = store()._create_company("Neu", QString("quelle"));
    EXPECT_EQ(CompanyConfig::load(store()._company_config(copied)).seller.name, "Neu");
    EXPECT_EQ(read(store()._company_mapping(copied)), "mode: named_ranges\n");

    // An empty source config yields just the output folders and the new name.
    const QString from_empty = store()._create_company("Leer", QString("ohne-verkaeufer"));
    const QByteArray leer = default_output_directory().toUtf8() + "/Leer";
    EXPECT_EQ(read(store()._company_config(from_empty)),
              "output:\n  archive_directory: " + leer + "/Archiv\n  directory: " + leer + "\nseller:\n  name: Leer\n");

    // A source that is gone gives a fresh company.
    const QString fresh = store()._create_company("Frisch", QString("weg"));
    EXPECT_FALSE(QFileInfo::exists(store()._company_mapping(fresh)));
    EXPECT_EQ(CompanyConfig::load(store()._company_config(fresh)).output.formats, QStringList{"zugferd"});
}

TEST_F(StoreTest, FailedCreationRemovesOnlyTheFolderItMade)
{
    // A source with broken YAML makes the copy throw, the half-made kopie folder is removed and
    // the source's folder stays.
    write(store()._company_config("kaputt"), "seller: [offen\n");
    EXPECT_THROW(store()._create_company("Kopie", QString("kaputt")), ConfigError);
    EXPECT_FALSE(QFileInfo::exists(store()._company_dir("kopie")));
    EXPECT_THAT(entries(at_root("firmen")), ElementsAre("kaputt"));

    // firmen/ is a file: the folder cannot even be made.
    write(temp("anderswo/firmen"), "x");
    load({temp("anderswo"), QString(), false});
    EXPECT_THROW(store()._create_company("Neu"), ConfigError);
    // The file standing in the way is left untouched.
    EXPECT_EQ(read(temp("anderswo/firmen")), "x");
}

// Migration copies the legacy config byte for byte, comment included, and keeps its modification
// time, the sub-millisecond fraction included. It takes the slug from the trimmed seller name and
// logs one line.
TEST_F(StoreTest, LegacyFilesBecomeTheFirstCompany)
{
    write(at_root("config.yaml"), "# alt\nseller:\n  name: ' Müller & Söhne GmbH '\nemail:\n  smtp_user: ich\n");
    write(at_root("excel_mapping.yaml"), "mode: fixed_cells\n");
    backdate(at_root("config.yaml"));

    store()._migrate_legacy_company();
    const QString slug = "mueller-soehne-gmbh";
    EXPECT_THAT(entries(at_root("firmen")), ElementsAre(slug));
    EXPECT_EQ(read(store()._company_config(slug)), read(at_root("config.yaml")));  // unchanged, comment included
    EXPECT_EQ(modification_time(store()._company_config(slug)), modification_time(at_root("config.yaml")));
    EXPECT_EQ(read(store()._company_mapping(slug)), "mode: fixed_cells\n");
    EXPECT_THAT(log, ElementsAre("INFO: Bestehende Konfiguration als Firma „Müller & Söhne GmbH“ übernommen."));

    // Once there is a company, nothing happens again.
    write(at_root("config.yaml"), "seller:\n  name: Andere\n");
    store()._migrate_legacy_company();
    EXPECT_THAT(entries(at_root("firmen")), ElementsAre(slug));
}

// Broken YAML, a blank name or no legacy file at all each give slug meine-firma, listed with that
// slug as its name, and no mapping is created.
TEST_F(StoreTest, LegacyConfigurationWithoutUsableNameIsMigratedAsMeineFirma)
{
    const struct {
        const char* content;  // nullptr: no legacy configuration
        const char* listed_as;
    } cases[] = {
        {"seller: [kaputt\n", "meine-firma"},
        {"seller:\n  name: '   '\n", "meine-firma"},
        {nullptr, "meine-firma"},
    };
    for (const auto& c : cases) {
        // A fresh root for each case gives every migration an empty start.
        QTemporaryDir other;
        load({other.path(), QString(), false});
        if (c.content)
            write(other.filePath("config.yaml"), c.content);
        store()._migrate_legacy_company();
        const std::vector<CompanyEntry> companies = store()._list_companies();
        ASSERT_EQ(companies.size(), 1u);
        EXPECT_EQ(companies[0].slug, "meine-firma");
        EXPECT_EQ(companies[0].name, c.listed_as);
        if (c.content)
            EXPECT_EQ(read(store()._company_config("meine-firma")), c.content);
        else
            EXPECT_EQ(CompanyConfig::load(store()._company_config("meine-firma")).seller.name, "");
        EXPECT_FALSE(QFileInfo::exists(store()._company_mapping("meine-firma")));
    }
}

// A folder that is empty or holds only .DS_Store is removed and logged. A folder with other files
// but no config.yaml is kept and warned about, and the warning names those files sorted and
// without .DS_Store.
TEST_F(StoreTest, PruneRemovesEmptyFoldersAndReportsTheOthers)
{
    add_company("echt", "Echt");
    QDir().mkpath(store()._company_dir("leer"));
    write(store()._company_dir("mac") + "/.DS_Store", "x");
    write(store()._company_dir("rest") + "/notizen.txt", "x");
    write(store()._company_dir("rest") + "/.versteckt", "x");
    write(store()._company_dir("rest") + "/.DS_Store", "x");

    store()._prune_empty_companies();
    EXPECT_THAT(entries(at_root("firmen")), ElementsAre("echt", "rest"));
    EXPECT_THAT(entries(store()._company_dir("rest")), ElementsAre(".DS_Store", ".versteckt", "notizen.txt"));
    EXPECT_THAT(log, ElementsAre("INFO: Leerer Firmenordner entfernt: leer", "INFO: Leerer Firmenordner entfernt: mac",
                                 "WARNING: Firmenordner ohne config.yaml übersprungen: rest (.versteckt, notizen.txt)"));
    EXPECT_THAT(slugs(store()._list_companies()), ElementsAre("echt"));
}

TEST_F(StoreTest, ActivationKeepsForeignKeysOfTheStateFile)
{
    // Unrelated keys keep their place and values, only active changes, and the two-space layout is
    // written back the same way.
    write(store().state_file_path(), "{\n  \"zoom\": 2,\n  \"active\": \"alt\",\n  \"name\": \"Bäcker\"\n}\n");
    store()._activate_company("neu");
    EXPECT_EQ(store().active_config_path(), store()._company_config("neu"));
    EXPECT_EQ(store().active_mapping_path(), store()._company_mapping("neu"));
    EXPECT_EQ(read(store().state_file_path()), "{\n  \"zoom\": 2,\n  \"active\": \"neu\",\n  \"name\": \"Bäcker\"\n}\n");
    EXPECT_EQ(store()._read_state()["active"], "neu");
}

TEST_F(StoreTest, UnwritableStateFileOnlyWarns)
{
    // Activation still switches the active paths in memory, and the failed write gives one warning
    // and no exception.
    QDir().mkpath(store().state_file_path());  // a folder where the file should be
    store()._activate_company("neu");
    EXPECT_EQ(store().active_config_path(), store()._company_config("neu"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("WARNING: Firmen-Status konnte nicht gespeichert werden: ")) << log[0].toStdString();
    EXPECT_TRUE(store()._read_state().empty());
}

// A recorded company is taken only while it is listed. A missing slug, a non-string value, broken
// JSON, an array or an empty file all fall back to bau, the first by name. The file is then
// rewritten holding only active.
TEST_F(StoreTest, InitTakesTheRecordedCompanyWhileItIsListed)
{
    add_company("zimmerei", "Zimmerei");
    add_company("bau", "Bau");
    const struct {
        const char* state;
        const char* active;
    } cases[] = {
        {"{\"active\": \"zimmerei\"}", "zimmerei"},
        {"{\"active\": \"geloescht\"}", "bau"},
        {"{\"active\": 7}", "bau"},
        {"{kaputt", "bau"},
        {"[\"zimmerei\"]", "bau"},
        {"", "bau"},
    };
    test::FakeCredentialStore credentials;
    for (const auto& c : cases) {
        write(store().state_file_path(), c.state);
        EXPECT_EQ(store()._init_companies(credentials), c.active) << c.state;
        EXPECT_EQ(read(store().state_file_path()), QByteArray("{\n  \"active\": \"") + c.active + "\"\n}\n") << c.state;
        EXPECT_EQ(store().active_config_path(), store()._company_config(c.active));
    }
    // Repeated initialisation creates no further companies.
    EXPECT_THAT(entries(at_root("firmen")), ElementsAre("bau", "zimmerei"));
}

// An empty root without legacy files gets meine-firma with the default config and a
// companies.json. Because the seller name is empty, the company is listed under its slug.
TEST_F(StoreTest, DevelopmentFirstStartCreatesMeineFirma)
{
    QDir().mkpath(root());
    test::FakeCredentialStore credentials;
    const QString slug = store()._init_companies(credentials);
    EXPECT_EQ(slug, "meine-firma");
    EXPECT_THAT(entries(root()), ElementsAre("companies.json", "firmen"));
    EXPECT_THAT(entries(store()._company_dir(slug)), ElementsAre("config.yaml"));
    EXPECT_EQ(store()._company_name(slug), "meine-firma");
    EXPECT_EQ(read(store()._company_config(slug)), render_yaml(store()._default_company_config()));
    EXPECT_EQ(store().scrubbed_count(), 0);
}
