/*
 * Tests where the company store lives and what loading it and _init_companies leave on disk. The
 * StoreLocations cases check the packaged data root and that a program inside the build tree
 * counts as a development run. The StoreTest cases load stores on temporary roots; packaged loads
 * copy the templates from the resources folder. The cases then simulate restarts by calling load
 * again and check folder listings, the companies.json state file and the active config and mapping
 * paths.
 */
#include "fake_credential_store.h"
#include "store_fixture.h"

#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::FakeCredentialStore;
using tabulon::test::modification_time;
using tabulon::test::StoreTest;
using ::testing::ElementsAre;

namespace {

// The source tree's resources folder, which packaged loads use as the source of their templates.
const QString SHIPPED = QStringLiteral(TABULON_SOURCE_DIR "/resources");

}  // namespace

TEST(StoreLocations, PackagedDataRootIsInTheXdgDataFolder)
{
    // The expected root is built from XDG_DATA_HOME as the test process itself sees it.
    EXPECT_EQ(packaged_data_root(), qEnvironmentVariable("XDG_DATA_HOME") + "/Nordhalm/Tabulon");
}

TEST(StoreLocations, ProgramInTheBuildTreeIsADevelopmentRun)
{
    // The test binary lies inside the build tree, so its folder must resolve to a development run
    // that uses the source tree itself.
    const StoreLocations locations = locate_store(QCoreApplication::applicationDirPath());
    EXPECT_FALSE(locations.packaged);
    EXPECT_EQ(locations.data_root, QDir::cleanPath(TABULON_SOURCE_DIR));
    EXPECT_EQ(locations.resource_folder, SHIPPED);
}

TEST_F(StoreTest, DevelopmentLoadCreatesNothing)
{
    // A development load on a root that does not exist must create neither the root nor any of its
    // parents.
    load({temp("neu/daten"), SHIPPED, false});
    EXPECT_FALSE(QFileInfo::exists(temp("neu")));
}

TEST_F(StoreTest, PackagedLoadCopiesTheTemplatesOnceWithTheirTime)
{
    const QString data = temp("home/Nordhalm/Tabulon");
    // A packaged load copies exactly the two templates, and their modification times are kept at
    // full file-system precision.
    load({data, SHIPPED, true});
    EXPECT_THAT(entries(data), ElementsAre("config.yaml", "excel_mapping.yaml"));
    for (const QString name : {"config.yaml", "excel_mapping.yaml"}) {
        EXPECT_EQ(read(data + "/" + name), read(SHIPPED + "/" + name));
        EXPECT_EQ(modification_time(data + "/" + name), modification_time(SHIPPED + "/" + name));
    }
    EXPECT_EQ(store().active_config_path(), data + "/config.yaml");

    // The edited config is kept, while the deleted mapping is copied again: only files that are
    // missing are copied.
    write(data + "/config.yaml", "seller:\n  name: Eigen\n");
    QFile::remove(data + "/excel_mapping.yaml");
    load({data, SHIPPED, true});
    EXPECT_EQ(read(data + "/config.yaml"), "seller:\n  name: Eigen\n");
    EXPECT_EQ(read(data + "/excel_mapping.yaml"), read(SHIPPED + "/excel_mapping.yaml"));
}

TEST_F(StoreTest, DataRootThatCannotBeCreatedStopsTheLoad)
{
    write(temp("datei"), "x");
    // The path runs through a regular file, so the root cannot be created. The load throws before
    // the emplace, so the earlier store stays in place.
    EXPECT_THROW(load({temp("datei/Nordhalm/Tabulon"), SHIPPED, true}), ConfigError);
    EXPECT_EQ(store().data_root(), root());  // the earlier locations stay in force
}

TEST_F(StoreTest, PackagedFirstStartMakesOneCompanyFromTheTemplates)
{
    const QString data = temp("home/Nordhalm/Tabulon");
    load({data, SHIPPED, true});
    FakeCredentialStore credentials;

    EXPECT_EQ(store()._init_companies(credentials), "meine-firma");
    // The template carries no example account: a fresh installation has nothing to clean.
    EXPECT_EQ(store().scrubbed_count(), 0);
    EXPECT_FALSE(log.join('\n').contains("SMTP-Zugangsdaten")) << log.join('\n').toStdString();
    // The root templates stay where they are, and companies.json and the firmen folder are added
    // beside them.
    EXPECT_THAT(entries(data), ElementsAre("companies.json", "config.yaml", "excel_mapping.yaml", "firmen"));
    EXPECT_THAT(entries(data + "/firmen"), ElementsAre("meine-firma"));
    EXPECT_THAT(entries(store()._company_dir("meine-firma")), ElementsAre("config.yaml", "excel_mapping.yaml"));
    // The state file's exact bytes, including its two-space indent and trailing newline.
    EXPECT_EQ(read(data + "/companies.json"), "{\n  \"active\": \"meine-firma\"\n}\n");
    EXPECT_EQ(read(store()._company_config("meine-firma")), read(SHIPPED + "/config.yaml"));
    EXPECT_EQ(read(store()._company_mapping("meine-firma")), read(SHIPPED + "/excel_mapping.yaml"));
    // Both fields of the single entry hold the slug.
    EXPECT_EQ(store()._list_companies(), std::vector<CompanyEntry>{CompanyEntry({"meine-firma", "meine-firma"})});
    EXPECT_EQ(store().active_mapping_path(), store()._company_mapping("meine-firma"));

    // The next start finds everything in place.
    load({data, SHIPPED, true});
    EXPECT_EQ(store()._init_companies(credentials), "meine-firma");
    EXPECT_EQ(store().scrubbed_count(), 0);
    EXPECT_THAT(entries(data + "/firmen"), ElementsAre("meine-firma"));
    EXPECT_TRUE(credentials.removed.isEmpty());
}

TEST_F(StoreTest, PackagedRunWithoutTemplatesStartsWithTheDefaults)
{
    const QString data = temp("home/Nordhalm/Tabulon");
    // The resource folder does not exist, so the config is rendered from _default_company_config
    // and no mapping file is written.
    load({data, temp("keine-vorlagen"), true});
    FakeCredentialStore credentials;
    EXPECT_EQ(store()._init_companies(credentials), "meine-firma");
    EXPECT_EQ(read(store()._company_config("meine-firma")), render_yaml(store()._default_company_config()));
    EXPECT_FALSE(QFileInfo::exists(store()._company_mapping("meine-firma")));
}

TEST_F(StoreTest, ADayOfSwitchingCompaniesLeavesOnlyTheCompaniesAndTheStateFile)
{
    const QString data = temp("home/Nordhalm/Tabulon");
    load({data, SHIPPED, true});
    FakeCredentialStore credentials;
    EXPECT_EQ(store()._init_companies(credentials), "meine-firma");

    // Å is folded to a for the slug. The second call copies tischlerei, and because the slug is
    // already taken it gets the suffix -2.
    const QString tischlerei = store()._create_company("Tischlerei Åberg");
    const QString filiale = store()._create_company("Tischlerei Åberg", tischlerei);
    EXPECT_EQ(filiale, "tischlerei-aberg-2");
    store()._activate_company(filiale);
    // The last activation is the one that is persisted.
    store()._activate_company(tischlerei);

    // Next morning: the last choice is taken again.
    load({data, SHIPPED, true});
    EXPECT_EQ(store()._init_companies(credentials), tischlerei);
    EXPECT_EQ(store().active_config_path(), store()._company_config(tischlerei));

    // The active company's folder is deleted by hand: the first by name takes over.
    QDir(store()._company_dir(tischlerei)).removeRecursively();
    // With the active folder gone, the store falls back to the first company by name: meine-firma
    // sorts before tischlerei-aberg-2.
    load({data, SHIPPED, true});
    EXPECT_EQ(store()._init_companies(credentials), "meine-firma");

    // Switching leaves no stray files in the root, only the state file and the folders.
    EXPECT_THAT(entries(data), ElementsAre("companies.json", "config.yaml", "excel_mapping.yaml", "firmen"));
    EXPECT_THAT(entries(data + "/firmen"), ElementsAre("meine-firma", "tischlerei-aberg-2"));
    // A fresh company has no mapping, so neither has its copy.
    EXPECT_THAT(entries(store()._company_dir(filiale)), ElementsAre("config.yaml"));
    EXPECT_EQ(read(data + "/companies.json"), "{\n  \"active\": \"meine-firma\"\n}\n");
    // A day of creating and switching companies never deletes a credential entry.
    EXPECT_TRUE(credentials.removed.isEmpty());
}
