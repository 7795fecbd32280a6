#pragma once

#include "tabulon_gui/settings_values.h"

#include <QDialog>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace tabulon {

class App;
class CompaniesTab;

// The window in which the user edits the active company's config.yaml: seller data, output,
// letterhead, mail account; it also leads to the company's mapping and to the companies. The
// file is read once when the dialog opens and written whole on "Speichern", keeping every key
// the dialog does not show.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads `config_path` and opens the dialog on it (modal, deleted when closed). A file that
    // exists but cannot be read or parsed is reported with its line, and no dialog opens: saving
    // would overwrite what the user wrote by hand. Gives the dialog, or nothing.
    static SettingsDialog* open(App& app, const QString& config_path);

    SettingsDialog(App& app, QString config_path, YAML::Node config);

    // Writes the file (and the SMTP password into the credential store) and lets the main window
    // reload. Without `silent` it confirms and closes the dialog. False, with a message and the
    // dialog open with the user's entries, when a value cannot be saved, the credential store
    // refuses or the file cannot be written.
    bool _save(bool silent = false);

    // The form as it stands.
    SettingsValues values() const;

    QString config_path() const { return config_path_; }
    // The companies tab renames the company being edited: its folder and its name.
    void _company_renamed(const QString& config_path, const QString& name);

    // The mapping dialog on the mapping file beside the configuration.
    void _open_mapping();
    QString _mapping_path() const;
    void _refresh_mapping_state();

private:
    QWidget* _seller_tab(const SettingsValues& values);
    QWidget* _output_tab(const SettingsValues& values);
    QWidget* _email_tab(const SettingsValues& values);
    QWidget* _mapping_tab();
    void _choose_output_folder();
    void _store_password(const SettingsValues& values);

    App& app_;
    QString config_path_;
    YAML::Node config_;
    std::array<QLineEdit*, SELLER_FIELDS.size()> seller_{};
    QLineEdit* output_directory_ = nullptr;
    QLineEdit* filename_pattern_ = nullptr;
    QLineEdit* briefpapier_ = nullptr;
    QLineEdit* smtp_host_ = nullptr;
    QLineEdit* smtp_port_ = nullptr;
    QLineEdit* smtp_user_ = nullptr;
    QLineEdit* smtp_password_ = nullptr;
    QLineEdit* from_address_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLabel* mapping_state_ = nullptr;
    CompaniesTab* companies_ = nullptr;
};

}  // namespace tabulon
