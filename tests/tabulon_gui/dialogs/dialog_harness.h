#pragma once

#include "app_harness.h"

#include "tabulon_gui/dialog_hooks.h"
#include "tabulon_gui/settings_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <yaml-cpp/yaml.h>

namespace tabulon::test {

// The main window with the real dialogs behind its buttons, and helpers to reach the widgets of
// an open dialog by their object names and button texts.
class DialogHarness : public AppHarness
{
protected:
    App& open_app()
    {
        App& app = open_window();
        install_dialogs(app);
        return app;
    }

    // The settings dialog that the main window's button opens; null when none opened.
    SettingsDialog* open_settings()
    {
        window()._open_settings();
        return settings_dialog();
    }
    SettingsDialog* settings_dialog() { return window().findChild<SettingsDialog*>(); }

    template <typename Widget = QLineEdit>
    static Widget* field(QWidget* dialog, const char* name)
    {
        auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void type(QWidget* dialog, const char* name, const QString& text) { field(dialog, name)->setText(text); }

    // Clicks the push button with exactly this text.
    static void click(QWidget* dialog, const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    static YAML::Node yaml(const QString& path) { return YAML::Load(read(path).toStdString()); }
    static QString text(const YAML::Node& node) { return QString::fromStdString(node.as<std::string>()); }
};

}  // namespace tabulon::test
