#include "platform/keychain_credential_store.h"
#include "platform/smtp_credentials.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tabulon;

// No session bus at all: the store cannot be reached. That counts as no entry, and a write
// fails instead of landing in a plain-text file.
TEST(CredentialStoreUnreachable, CountsAsNoEntryAndNeverFallsBackToAFile)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tabulon-bus", 1);
    KeychainCredentialStore store(std::chrono::seconds(10));
    EXPECT_EQ(resolve_smtp_password(store, "smtp.example.org", "rechnung", "aus-datei"), "aus-datei");
    EXPECT_THROW(store_smtp_password(store, "smtp.example.org", "rechnung", "klartext-geheim"),
                 CredentialStoreError);

    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("klartext-geheim")) << file.fileName().toStdString();
    }
}
