// What a save does with the SMTP credential entry, decided without a window.

#include "memory_credential_store.h"
#include "tabulon_gui/settings_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// Keys have the shape service|user@host. The test sets the host as SMTP.example.org yet expects
// entries under these lower-case keys, so the key is built from the lower-cased host. U belongs to
// the saved user and V to the user the form may switch to.
const QString U = QStringLiteral("Tabulon SMTP|u@smtp.example.org");
const QString V = QStringLiteral("Tabulon SMTP|v@smtp.example.org");

}  // namespace

TEST(SettingsValuesTest, OnlyATypedOrReadPasswordReachesTheStore)
{
    using Entries = QMap<QString, QString>;
    // In each case, saved and read describe what was loaded, field and user describe the form at
    // save time, and before and after are the store's entries. Reachable says whether the store
    // answers, and known is what store_password returns. Example, "read, then the account
    // changed": alt was read for u and the form names v, so alt is written under V while U keeps
    // its entry.
    const struct {
        const char* name;
        QString saved;  // the field as loaded
        bool read;      // whether the store (or the file) gave it
        QString field;
        QString user;
        Entries before;
        bool reachable;
        Entries after;
        bool known;
    } cases[] = {
        {"read and kept", "alt", true, "alt", "u", {{U, "alt"}}, true, {{U, "alt"}}, true},
        {"read, then the account changed", "alt", true, "alt", "v", {{U, "alt"}}, true, {{U, "alt"}, {V, "alt"}}, true},
        {"typed", "alt", true, "neu", "u", {{U, "alt"}}, true, {{U, "neu"}}, true},
        {"emptied", "alt", true, "", "u", {{U, "alt"}}, true, {}, true},
        {"emptied, entry already gone", "alt", true, "", "u", {}, true, {}, true},
        {"emptied while the store is locked", "alt", true, "", "u", {{U, "alt"}}, false, {{U, "alt"}}, false},
        {"not read and left alone", "", false, "", "u", {{U, "alt"}}, true, {{U, "alt"}}, false},
        {"not read, then the account changed", "", false, "", "v", {{V, "anderer Firma"}}, true,
         {{V, "anderer Firma"}}, false},
        {"not read, typed", "", false, "neu", "u", {{U, "alt"}}, true, {{U, "neu"}}, true},
        // Another company with the same account keeps its entry when this one has none.
        {"read as none, field empty", "", true, "", "v", {{V, "anderer Firma"}}, true, {{V, "anderer Firma"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCredentialStore store;
        store.entries = c.before;
        store.reachable = c.reachable;
        SettingsValues saved;
        saved.smtp_host = QStringLiteral("SMTP.example.org");
        saved.smtp_user = QStringLiteral("u");
        saved.smtp_password = c.saved;
        saved.password_read = c.read;
        // The form's own password_read is always false here, yet the outcomes differ with c.read,
        // so store_password judges by the saved values' flag and compares the form against them.
        SettingsValues form = saved;
        form.password_read = false;
        form.smtp_user = c.user;
        form.smtp_password = c.field;
        // An emptied field on a locked store returns false and leaves the entries alone instead of
        // throwing. A field that was never read and never typed also returns false without
        // touching the store.
        EXPECT_EQ(form.store_password(store, saved), c.known);
        EXPECT_EQ(store.entries, c.after);
    }
}

// Unlike an emptied field, a typed password that the store refuses raises CredentialStoreError. A
// default SettingsValues starts with no password and nothing read.
TEST(SettingsValuesTest, ATypedPasswordTheLockedStoreRefusesStopsTheSave)
{
    MemoryCredentialStore store;
    store.reachable = false;
    SettingsValues saved;
    SettingsValues form = saved;
    form.smtp_password = QStringLiteral("neu");
    EXPECT_THROW(form.store_password(store, saved), CredentialStoreError);
}

// read_password prefers the store's entry over the file's password, and without an entry it keeps
// the file's password and still counts as read. A locked store counts as read only when the file
// gave a password: "locked" ends with an empty field and read false, while "locked, file" shows
// aus-datei with read true.
TEST(SettingsValuesTest, ReadingTakesTheEntryElseKeepsTheFilesPassword)
{
    const struct {
        const char* name;
        const char* file_password;
        std::optional<QString> entry;
        bool reachable;
        QString shown;
        bool read;
    } cases[] = {
        {"entry", "", QStringLiteral("geheim"), true, "geheim", true},
        {"entry before the file", "aus-datei", QStringLiteral("geheim"), true, "geheim", true},
        {"no entry", "", std::nullopt, true, "", true},
        {"no entry, file", "aus-datei", std::nullopt, true, "aus-datei", true},
        {"locked", "", QStringLiteral("geheim"), false, "", false},
        {"locked, file", "aus-datei", QStringLiteral("geheim"), false, "aus-datei", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCredentialStore store;
        if (c.entry)
            store.entries.insert(U, *c.entry);
        store.reachable = c.reachable;
        // The file password sits inside single quotes, so an empty one is written as '' rather
        // than left out.
        SettingsValues values = SettingsValues::from_config(YAML::Load(
            std::string("email:\n  smtp_host: smtp.example.org\n  smtp_user: u\n  smtp_password: '") + c.file_password + "'\n"));
        values.read_password(store);
        EXPECT_EQ(values.smtp_password, c.shown);
        EXPECT_EQ(values.password_read, c.read);
    }
}

// The page source round trip: what the combo box can show, and the key written back.
TEST(SettingsValuesTest, PageSourceIsOneOfTheChoicesAndIsWrittenAsItsKey)
{
    struct Case {
        const char* yaml;
        const char* shown;
    };
    // A config without a pdf section and an unknown value such as excel both load as auto. Only
    // the second case carries a key that the dialog does not show.
    const Case cases[] = {
        {"seller: {name: A}\n", "auto"},
        {"pdf:\n  page_source: workbook\n  eigener_schluessel: 1\n", "workbook"},
        {"pdf:\n  page_source: own_layout\n", "own_layout"},
        {"pdf:\n  page_source: excel\n", "auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        const YAML::Node config = YAML::Load(c.yaml);
        SettingsValues values = SettingsValues::from_config(config);
        EXPECT_EQ(values.page_source, QString::fromLatin1(c.shown));
        values.page_source = QStringLiteral("own_layout");
        const YAML::Node written = values.apply_to(config);
        EXPECT_EQ(written["pdf"]["page_source"].as<std::string>(), "own_layout");
        // A key of the section that the dialog does not show survives.
        EXPECT_EQ(static_cast<bool>(written["pdf"]["eigener_schluessel"]),
                  std::string_view(c.yaml).find("eigener_schluessel") != std::string_view::npos);
    }
}
