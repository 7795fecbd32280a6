/*
 * Tests KeychainCredentialStore against a Secret Service that a wrapper script starts; the fixture
 * stops any run where TABULON_SECRET_SERVICE is not set. read_password, write_password and
 * delete_password are checked by service and account, then the SMTP helpers: a keyring entry wins
 * over the password from the file, the host matches without regard to case, and storing an empty
 * password removes the entry. secret_tool_lookup asks the service itself through secret-tool, so
 * the checks do not rest only on the store reading back its own writes. The last test reads from a
 * worker thread while the main thread runs an event loop.
 */
#include "platform/keychain_credential_store.h"
#include "platform/smtp_credentials.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tabulon;

namespace {

class SecretService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Run through with_secret_service.sh only: without it the real keyring of whoever
        // runs the test would be used.
        ASSERT_NE(std::getenv("TABULON_SECRET_SERVICE"), nullptr)
            << "start this program through tests/platform/secret_service/with_secret_service.sh";
    }
    KeychainCredentialStore store{std::chrono::seconds(20)};
};

// What the Secret Service itself holds, asked with its own tool.
QString secret_tool_lookup(const QString& account)
{
    QProcess tool;
    // The entry is looked up by attributes server and user; the tests pass "user@host" as the
    // user, which is how the SMTP helpers name their account.
    tool.start("secret-tool", {"lookup", "server", SMTP_CREDENTIAL_SERVICE, "user", account});
    // On timeout a marker text is returned that never equals an expected password, so the test
    // fails instead of hanging.
    if (!tool.waitForFinished(20000))
        return "(secret-tool antwortet nicht)";
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

TEST_F(SecretService, WriteReadReplaceAndDelete)
{
    // An entry that does not exist reads as nullopt, not as an error.
    EXPECT_EQ(store.read_password("Tabulon Test", "leer"), std::nullopt);
    store.write_password("Tabulon Test", "konto", "erstes Passwört");
    EXPECT_EQ(store.read_password("Tabulon Test", "konto"), "erstes Passwört");
    store.write_password("Tabulon Test", "konto", "zweites");
    EXPECT_EQ(store.read_password("Tabulon Test", "konto"), "zweites");
    // The same account under another service name is a separate entry.
    EXPECT_EQ(store.read_password("Anderer Dienst", "konto"), std::nullopt);
    store.delete_password("Tabulon Test", "konto");
    EXPECT_EQ(store.read_password("Tabulon Test", "konto"), std::nullopt);
    // Deleting an entry that is already gone does not throw.
    EXPECT_NO_THROW(store.delete_password("Tabulon Test", "konto"));
}

TEST_F(SecretService, SmtpEntryIsFoundByServerAndUserAndWinsOverTheFile)
{
    EXPECT_EQ(resolve_smtp_password(store, "smtp.example.org", "rechnung", "aus-datei"), "aus-datei");
    // With no keyring entry the file's value comes back as it is, even when empty.
    EXPECT_EQ(resolve_smtp_password(store, "smtp.example.org", "rechnung", ""), "");

    store_smtp_password(store, "smtp.example.org", "rechnung", "geheim");
    EXPECT_EQ(resolve_smtp_password(store, "smtp.example.org", "rechnung", "aus-datei"), "geheim");
    // The host is matched without regard to case, while another user or another host falls back to
    // the file value.
    EXPECT_EQ(resolve_smtp_password(store, "SMTP.Example.org", "rechnung", ""), "geheim");
    EXPECT_EQ(resolve_smtp_password(store, "smtp.example.org", "buchhaltung", "x"), "x");
    EXPECT_EQ(resolve_smtp_password(store, "mail.example.org", "rechnung", "y"), "y");
    EXPECT_EQ(secret_tool_lookup("rechnung@smtp.example.org"), "geheim");

    // An empty password field leaves no entry behind.
    store_smtp_password(store, "smtp.example.org", "rechnung", "");
    // Storing an empty password deleted the entry instead of saving an empty secret.
    EXPECT_EQ(read_smtp_password(store, "smtp.example.org", "rechnung"), std::nullopt);
    EXPECT_EQ(secret_tool_lookup("rechnung@smtp.example.org"), "");
}

TEST_F(SecretService, WorksFromAWorkerThread)
{
    store_smtp_password(store, "smtp.example.org", "worker", "vom-thread");
    std::optional<QString> seen;
    QThread* worker = QThread::create([&] {
        // The worker builds its own store instead of sharing the fixture's.
        KeychainCredentialStore own(std::chrono::seconds(20));
        seen = read_smtp_password(own, "smtp.example.org", "worker");
    });
    // The main thread keeps its event loop running, as the desktop program's does.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Caps the wait at 30 s; if the worker hangs, the loop still ends and wait(1000) then fails
    // the test.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    ASSERT_TRUE(worker->wait(1000));
    delete worker;
    EXPECT_EQ(seen, "vom-thread");
    // Removes the entry this test added.
    remove_smtp_password(store, "smtp.example.org", "worker");
}
