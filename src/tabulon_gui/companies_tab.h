#pragma once

#include "tabulon_gui/profiles/company_store.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;

namespace tabulon {

class App;
class SettingsDialog;

// The "Firmen" tab of the settings dialog: lists the company profiles and creates, duplicates,
// renames, activates, opens and deletes them, keeping the main window in step. Every message
// box appears over the settings dialog.
class CompaniesTab : public QWidget
{
    Q_OBJECT

public:
    CompaniesTab(SettingsDialog& dialog, App& app);

    void _refresh_company_list();

    void _company_new();
    void _company_duplicate();
    void _company_rename();
    void _company_activate();
    void _company_open_folder();
    void _company_delete();

private:
    std::optional<CompanyEntry> _selected_company();
    std::optional<QString> _ask_company_name(const QString& title, const QString& initial);
    // False, with a message and a fresh list, when the company's folder or config.yaml vanished
    // since the list was read: nothing may then be written there or switched to it.
    bool _still_there(const CompanyEntry& company);
    QString _active_slug();
    void _switch_and_reopen(const QString& slug);
    // Renames the folder of `slug` for `name`; the new slug, or the old one after a failure
    // (reported).
    QString _move_folder(const QString& slug, const QString& name);

    SettingsDialog& dialog_;
    App& app_;
    std::vector<CompanyEntry> companies_;
    QListWidget* list_ = nullptr;
    QLabel* info_ = nullptr;
};

}  // namespace tabulon
