#include "dialog_harness.h"

#include "platform/keychain_credential_store.h"
#include "platform/smtp_credentials.h"

#include <QProcess>

#include <cstdlib>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// What the Secret Service itself holds, asked with its own tool.
QString secret_tool_lookup(const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               QString::fromLatin1(SMTP_CREDENTIAL_SERVICE), QStringLiteral("user"), account});
    if (!tool.waitForFinished(20000))
        return QStringLiteral("(secret-tool antwortet nicht)");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

TEST_F(DialogHarness, ThePasswordGoesIntoTheSecretServiceAndNeverIntoTheFile)
{
    // Run through with_secret_service.sh only: without it the real keyring would be used.
    ASSERT_NE(std::getenv("TABULON_SECRET_SERVICE"), nullptr);
    KeychainCredentialStore keyring(std::chrono::seconds(20));
    add_company(QStringLiteral("firma"), "seller:\n  name: Firma\nemail:\n  smtp_host: smtp.example.org\n"
                                         "  smtp_user: rechnung\n  smtp_password: aus-der-datei\n");
    const QString config = store()._company_config(QStringLiteral("firma"));
    const QString account = QStringLiteral("rechnung@smtp.example.org");
    App app(store(), AppSeams{boxes, desktop, keyring});
    install_dialogs(app);

    const auto save_with_password = [&](const QString& shown, const QString& typed) {
        app._open_settings();
        auto* dialog = app.findChild<SettingsDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(field(dialog, "password")->text(), shown);
        type(dialog, "password", typed);
        click(dialog, QStringLiteral("Speichern"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.findChild<SettingsDialog*>() == nullptr; }));
    };

    // A password an earlier version left in the file is offered and moves into the store.
    save_with_password(QStringLiteral("aus-der-datei"), QStringLiteral("neues Passwört"));
    EXPECT_EQ(secret_tool_lookup(account), QStringLiteral("neues Passwört"));
    EXPECT_FALSE(read(config).contains("smtp_password"));
    EXPECT_FALSE(read(config).contains("Passw"));

    // Read back from the store next time; an emptied field removes the entry.
    save_with_password(QStringLiteral("neues Passwört"), QString());
    EXPECT_EQ(secret_tool_lookup(account), QString());
    EXPECT_EQ(read_smtp_password(keyring, QStringLiteral("smtp.example.org"), QStringLiteral("rechnung")), std::nullopt);
}
