#pragma once

#include "memory_credential_store.h"
#include "scripted_desktop.h"
#include "scripted_message_boxes.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "test_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::test {

// A main window over a company store on a fresh temporary data root, with scripted message
// boxes, desktop and credential store. Companies written before open_window() are the ones the
// window finds; the data root starts empty (a development run).
class AppHarness : public ::testing::Test
{
protected:
    AppHarness()
        : store_(StoreLocations{root(), dir_.filePath(QStringLiteral("resources")), false})
    {
    }
    ~AppHarness() override { window_.reset(); }

    // Builds and shows the window.
    App& open_window(AppOptions options = AppOptions())
    {
        window_ = std::make_unique<App>(store_, AppSeams{boxes, desktop, credentials}, std::move(options));
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }
    App& window() { return *window_; }
    CompanyStore& store() { return store_; }
    const CompanyStore& store() const { return store_; }
    // Closes and destroys the window.
    void close_window() { window_.reset(); }

    QString root() const { return dir_.filePath(QStringLiteral("daten")); }
    // A path in a temporary folder of the test.
    QString temp(const QString& relative) const { return dir_.filePath(relative); }

    static void write(const QString& path, const QByteArray& content) { write_test_file(path, content); }
    static QByteArray read(const QString& path) { return read_test_file(path); }

    // A company folder firmen/<slug> with the given config.yaml and, when not empty, mapping.
    void add_company(const QString& slug, const QByteArray& config, const QByteArray& mapping = {}) const
    {
        write(store_._company_config(slug), config);
        if (!mapping.isEmpty())
            write(store_._company_mapping(slug), mapping);
    }

    ScriptedMessageBoxes boxes;
    ScriptedDesktop desktop;
    MemoryCredentialStore credentials;

private:
    QTemporaryDir dir_;
    CompanyStore store_;
    std::unique_ptr<App> window_;
};

}  // namespace tabulon::test
