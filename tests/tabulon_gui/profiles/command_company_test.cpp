/*
 * Checks how a command picks its company. init_company_for_command returns the slug, config path
 * and mapping path either of the company recorded as active in companies.json or of the one named.
 * Naming a company leaves the recorded choice unchanged. A name that is not a listed company
 * throws ConfigError listing the existing ones.
 */
#include "fake_credential_store.h"
#include "store_fixture.h"

#include "platform/config_error.h"
#include "tabulon_gui/profiles/command_company.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::FakeCredentialStore;
using tabulon::test::StoreTest;
using ::testing::HasSubstr;

TEST_F(StoreTest, CommandTakesTheActiveOrANamedCompanyWithoutSwitching)
{
    add_company("bau", "Bau");
    add_company("holz", "Holz");
    write(store().state_file_path(), "{\"active\": \"holz\"}");
    FakeCredentialStore credentials;

    const CompanyPaths active = init_company_for_command(store(), credentials);
    EXPECT_EQ(active.slug, "holz");
    EXPECT_EQ(active.config, store()._company_config("holz"));
    EXPECT_EQ(active.mapping, store()._company_mapping("holz"));

    const CompanyPaths named = init_company_for_command(store(), credentials, QString("bau"));
    EXPECT_EQ(named.config, store()._company_config("bau"));
    EXPECT_EQ(named.mapping, store()._company_mapping("bau"));
    EXPECT_EQ(store()._read_state()["active"], "holz");

    // ../bau is refused although bau exists, so a name must be one of the listed slugs and not a
    // path to one. The empty name is refused as well.
    for (const QString unknown : {"fehlt", "../bau", ""}) {
        try {
            init_company_for_command(store(), credentials, unknown);
            ADD_FAILURE() << "angenommen: " << unknown.toStdString();
        } catch (const ConfigError& error) {
            EXPECT_THAT(error.what(), HasSubstr("gibt es nicht. Vorhandene Firmen: bau, holz"));
        }
    }
}
