#pragma once

#include "tabulon_gui/settings_values.h"

#include <QDialog>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tabulon {

class App;
class CompaniesTab;
class SellerTermsForm;

// The window in which the user edits the active company's config.yaml: seller data, output,
// letterhead, mail account; it also leads to the company's mapping and to the companies. The
// file is read once when the dialog opens and written whole on "Speichern", keeping every key
// the dialog does not show.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads `config_path`, opens the dialog on it (modal, deleted when closed) and then asks the
    // credential store for the SMTP password. A file that exists but cannot be read or parsed is
    // reported with its line, and no dialog opens: saving would overwrite what the user wrote by
    // hand. Gives the dialog, or nothing (also when it was closed while the store answered).
    static SettingsDialog* open(App& app, const QString& config_path);

    // The dialog with the password field locked until _read_password has run.
    SettingsDialog(App& app, QString config_path, YAML::Node config);

    // Fills the password field from the credential store. The store may answer late (a locked
    // keyring asks its user) and the dialog may be closed meanwhile: then nothing is touched.
    void _read_password();

    // Writes the file (and the SMTP password into the credential store) and lets the main window
    // reload. Without `silent` it confirms and closes the dialog. False, with a message and the
    // dialog open with the user's entries, when a value cannot be saved, the credential store
    // refuses or the file cannot be written; false, with nothing written to the file, when the
    // dialog was closed while the credential store answered.
    bool _save(bool silent = false);

    // Leaving with unsaved changes (Abbrechen, Esc, the title bar) asks first; "Nein" stays.
    void reject() override;
    // Closes without asking: the company being edited is gone.
    void _discard();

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

    App& app_;
    QString config_path_;
    YAML::Node config_;
    // The form as loaded or last saved, as the widgets give it back.
    SettingsValues saved_;
    QPushButton* save_ = nullptr;
    std::array<QLineEdit*, SELLER_FIELDS.size()> seller_{};
    SellerTermsForm* seller_terms_ = nullptr;
    QLineEdit* output_directory_ = nullptr;
    QLineEdit* filename_pattern_ = nullptr;
    QLineEdit* briefpapier_ = nullptr;
    QComboBox* page_source_ = nullptr;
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
