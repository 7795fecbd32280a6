#pragma once
// Seams that show nothing, for the programs that drive the main window on their own (the README
// picture, the window benchmark): boxes are answered at once, choosers cancelled, no password.

#include "platform/credential_store.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/message_boxes.h"

namespace tabulon::examples {

// Remembers the last box: its title, and for an error box its text on the next line.
class QuietBoxes : public MessageBoxes
{
public:
    void information(QWidget*, const QString& title, const QString&) override { last = title; }
    void warning(QWidget*, const QString& title, const QString&) override { last = title; }
    void critical(QWidget*, const QString& title, const QString& text) override { last = title + u'\n' + text; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    QString last;
};

class NoDesktop : public Desktop
{
public:
    void open_folder(const QString&) override {}
    bool open_in_browser(const QString&) override { return false; }
    std::optional<QString> choose_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> choose_save_file(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    bool print_pdf(QWidget*, const QString&, const QByteArray&) override { return false; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

class NoCredentials : public CredentialStore
{
public:
    std::optional<QString> read_password(const QString&, const QString&) override { return {}; }
    void write_password(const QString&, const QString&, const QString&) override {}
    void delete_password(const QString&, const QString&) override {}
};

}  // namespace tabulon::examples
