/*
 * Tests the scrub that removes the shipped example SMTP account, both when called directly through
 * _scrub_shipped_credentials and when run by _init_companies. Each test writes YAML into the
 * fixture's temporary data root and runs the scrub against a FakeCredentialStore. It then checks
 * the returned count, the rewritten file bytes, the credential entries recorded as removed and the
 * collected log lines. A scrubbed file keeps its key order, its host, user, password and sender
 * become empty strings and enabled becomes false. A file that cannot be parsed, or whose entry
 * cannot be deleted, is logged and left as it was, and the scrub goes on to the next file.
 */
#include "fake_credential_store.h"
#include "store_fixture.h"

#include "platform/smtp_credentials.h"
#include "tabulon_gui/profiles/credential_scrub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::FakeCredentialStore;
using tabulon::test::StoreTest;
using ::testing::ElementsAre;

namespace {

// Builds the key that FakeCredentialStore records on delete_password: service and account joined
// by '|'. The account comes from smtp_credential_account applied to the raw host and user, so
// expectations compare equal to removed without any trimming or case folding.
QString entry(const QString& host, const QString& user)
{
    return QString::fromLatin1(SMTP_CREDENTIAL_SERVICE) + QLatin1Char('|') + smtp_credential_account(host, user);
}

}  // namespace

TEST_F(StoreTest, ScrubRecognisesExampleUsersInAnyCaseAndWithBlanks)
{
    const struct {
        const char* user;
        bool scrubbed;
    } cases[] = {
        {"rechnung@example.com", true},
        {"'  Rechnung@Example.COM  '", true},
        {"RECHNUNG@EXAMPLE.COM", true},
        {"rechnung@example.com.de", false},
        {"buchhaltung@holz.de", false},
        {"''", false},
    };
    for (const auto& c : cases) {
        // The user text is pasted unquoted into the YAML, so the case with inner blanks arrives as
        // a single-quoted scalar whose blanks belong to the value.
        const QByteArray content = QByteArray("email:\n  smtp_user: ") + c.user + "\n  enabled: true\n";
        // Every case overwrites the same company file and gets a fresh FakeCredentialStore, so no
        // outcome carries over into the next case.
        write(store()._company_config("firma"), content);
        FakeCredentialStore credentials;
        EXPECT_EQ(_scrub_shipped_credentials(store(), credentials), c.scrubbed ? 1 : 0) << c.user;
        // Byte-equal content is the proof that the file was untouched, so the file must change
        // exactly when the scrub counted it.
        EXPECT_EQ(read(store()._company_config("firma")) == content, !c.scrubbed) << c.user;
    }
}

TEST_F(StoreTest, ScrubKeepsTheKeyOrderAndRemovesTheCompanysCredentialEntry)
{
    // The keys are out of the usual order, and host and user carry mixed case and blanks. This
    // shows that the rewrite keeps the order and that the entry is deleted under the raw values.
    write(store()._company_config("holz"),
          "seller:\n  name: Holz\nemail:\n  smtp_user: ' Rechnung@Example.com '\n  subject_template: Hallo {invoice_number}\n"
          "  enabled: true\n  smtp_port: 2525\n  smtp_host: Smtp.Example.com\n  use_tls: false\noutput:\n  directory: /x\n");
    // An empty file and an email section without keys must both be skipped, with no count and no
    // log line.
    write(store()._company_config("leer"), "");
    write(store()._company_config("ohne-email"), "email:\n");
    FakeCredentialStore credentials;

    EXPECT_EQ(_scrub_shipped_credentials(store(), credentials), 1);
    // smtp_password and from_address were absent, so they are appended at the end of the email
    // section. The other keys stay in place, enabled turns false, and host and user become empty.
    EXPECT_EQ(read(store()._company_config("holz")),
              "seller:\n  name: Holz\nemail:\n  smtp_user: \"\"\n  subject_template: Hallo {invoice_number}\n"
              "  enabled: false\n  smtp_port: 2525\n  smtp_host: \"\"\n  use_tls: false\n  smtp_password: \"\"\n"
              "  from_address: \"\"\noutput:\n  directory: /x\n");
    // The entry is removed under the host and user exactly as written in the file, with blanks and
    // case kept.
    EXPECT_THAT(credentials.removed, ElementsAre(entry("Smtp.Example.com", " Rechnung@Example.com ")));
    EXPECT_THAT(log, ElementsAre("WARNING: Mitgelieferte SMTP-Zugangsdaten entfernt: " + store()._company_config("holz")));
    EXPECT_EQ(read(store()._company_config("leer")), "");
    EXPECT_EQ(read(store()._company_config("ohne-email")), "email:\n");
}

TEST_F(StoreTest, ScrubGoesOnAfterAFileItCannotClean)
{
    // An unterminated flow sequence, so this root config cannot be parsed at all.
    write(at_root("config.yaml"), "email: [offen\n");
    write(store()._company_config("a"), "email:\n  smtp_user: rechnung@example.com\n  smtp_host: smtp.example.com\n");
    write(store()._company_config("b"), "email:\n  smtp_user: rechnung@example.com\n");
    FakeCredentialStore credentials;
    // Every delete now throws, so neither company file can be cleaned.
    credentials.refuse = true;

    EXPECT_EQ(_scrub_shipped_credentials(store(), credentials), 0);
    // One warning per file is expected. The first names the unparsable root config followed by the
    // parser's message. The second names company a followed by the store's refusal text.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("WARNING: Konfiguration nicht bereinigt (" + at_root("config.yaml") + "): "));
    EXPECT_EQ(log[1], "WARNING: Konfiguration nicht bereinigt (" + store()._company_config("a") +
                          "): Anmeldedaten-Speicher gesperrt");
    // A file whose entry could not be removed stays as it was, to be cleaned at the next start.
    EXPECT_EQ(read(store()._company_config("a")), "email:\n  smtp_user: rechnung@example.com\n  smtp_host: smtp.example.com\n");
    // The unparsable file is not rewritten either.
    EXPECT_EQ(read(at_root("config.yaml")), "email: [offen\n");
}

TEST_F(StoreTest, LegacyExampleCredentialsAreCleanedBeforeMigrationAndOnlyOnce)
{
    // A root config from before companies existed, holding the example account in upper case
    // together with a password.
    write(at_root("config.yaml"),
          "seller:\n  name: Bäckerei Korn\nemail:\n  enabled: true\n  smtp_host: smtp.example.com\n"
          "  smtp_user: RECHNUNG@example.com\n  smtp_password: geheim\n  from_address: rechnung@example.com\n");
    FakeCredentialStore credentials;

    // The slug is derived from the seller name, so Bäckerei Korn becomes baeckerei-korn. The scrub
    // runs before the migration, so the company copy is already clean.
    EXPECT_EQ(store()._init_companies(credentials), "baeckerei-korn");
    EXPECT_EQ(store().scrubbed_count(), 1);
    EXPECT_TRUE(credentials.removed.isEmpty());  // the legacy file has no entry of its own
    const QByteArray cleaned = "seller:\n  name: Bäckerei Korn\nemail:\n  enabled: false\n  smtp_host: \"\"\n"
                               "  smtp_user: \"\"\n  smtp_password: \"\"\n  from_address: \"\"\n";
    EXPECT_EQ(read(at_root("config.yaml")), cleaned);
    EXPECT_EQ(read(store()._company_config("baeckerei-korn")), cleaned);

    log.clear();
    // The second start finds only cleaned files, so nothing is counted and nothing is logged.
    EXPECT_EQ(store()._init_companies(credentials), "baeckerei-korn");
    EXPECT_EQ(store().scrubbed_count(), 0);
    EXPECT_TRUE(log.isEmpty());
}
