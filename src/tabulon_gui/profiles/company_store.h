#pragma once

#include "platform/credential_store.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <optional>
#include <vector>

namespace tabulon {

// Shown when the active company has no excel_mapping.yaml and a conversion is asked for.
inline const QString NO_MAPPING_TITLE = QStringLiteral("Kein Mapping vorhanden");
inline const QString NO_MAPPING_TEXT = QStringLiteral(
    "Für diese Firma wurde noch kein Excel-Mapping konfiguriert.\n\n"
    "→ Einstellungen … → Reiter 'Mapping'\n"
    "  Dort tragen Sie die Zelladressen Ihrer Rechnung ein.");

// A company: its folder name and its display name.
struct CompanyEntry {
    QString slug;
    QString name;

    bool operator==(const CompanyEntry&) const = default;
};

// The company profile store: one folder per company under firmen/ in the data root, each with
// its config.yaml and (maybe) excel_mapping.yaml; companies.json names the active one. The
// program owns one store and hands it to whatever needs it; it is used on one thread (the GUI
// thread, or the main thread of the headless command). A conversion takes the active paths by
// value before it leaves that thread.
class CompanyStore
{
public:
    // Fixes the data root and the resource folder and, in a packaged run, creates the data root
    // and copies the two templates into it where missing (keeping their modification time,
    // never over an existing file). Points the active paths at the legacy files. Raises
    // ConfigError when the data root or a template copy cannot be created; start-up ends then.
    explicit CompanyStore(const StoreLocations& locations);

    const StoreLocations& locations() const { return locations_; }
    QString data_root() const { return locations_.data_root; }
    // firmen/ under the data root.
    QString companies_folder() const;
    // companies.json under the data root.
    QString state_file_path() const;
    // config.yaml and excel_mapping.yaml directly in the data root (the single-company layout).
    QString legacy_config_path() const;
    QString legacy_mapping_path() const;

    // The paths of the active company; the legacy files until _init_companies has run. Take them
    // at the moment of use: _activate_company changes them.
    QString active_config_path() const { return active_config_; }
    QString active_mapping_path() const { return active_mapping_; }
    // Configuration files whose example SMTP credentials _init_companies removed.
    int scrubbed_count() const { return scrubbed_; }

    // The company name's slug, with "-2", "-3", ... appended while an entry (file or folder) of
    // that name exists in firmen/.
    QString _unique_slug(const QString& name) const;

    QString _company_dir(const QString& slug) const;
    QString _company_config(const QString& slug) const;
    QString _company_mapping(const QString& slug) const;

    // The trimmed seller.name of the company's config.yaml; the slug when that is empty or the
    // file is missing, unreadable or broken.
    QString _company_name(const QString& slug) const;

    // Every folder in firmen/ that holds a config.yaml, ordered by lower-cased display name
    // (character codes, no locale; equal names keep the order of their slugs).
    std::vector<CompanyEntry> _list_companies() const;

    // companies.json; an empty object when missing, unreadable or not a JSON object.
    nlohmann::ordered_json _read_state() const;
    // Rewrites companies.json. Never raises: a failure is logged at WARNING.
    void _write_state(const nlohmann::ordered_json& state) const;

    // The configuration written for a company created fresh (empty seller name).
    static YAML::Node _default_company_config();

    // Creates a company named `name`, fresh (default configuration, no mapping: the window then
    // asks for one) or as a copy of `source_slug` (its whole configuration and its mapping, if
    // any). Either way the company writes into folders of its own, _new_output_folder(name)
    // and its "Archiv". Returns the new slug. Raises ConfigError; a folder this call created is
    // removed again.
    QString _create_company(const QString& name, const std::optional<QString>& source_slug = std::nullopt) const;
    // Fills the existing folder of `slug` as _create_company describes.
    void _fill_company(const QString& slug, const QString& name, const std::optional<QString>& source_slug) const;

    // The output folder for a company created as `name`: "eRechnungen/<name>" in the home folder,
    // the name cleaned as a file name ("<name> 2", "<name> 3", ... while that folder or its
    // archive is already the output or archive folder of a company), so that no company writes
    // into another one's folders: a company named "Archiv" beside the first company in
    // "eRechnungen" gets "Archiv 2".
    QString _new_output_folder(const QString& name) const;

    // The output and archive folders of the company's config.yaml (resolved as a run resolves
    // them) that lie inside the company's own folder and hold anything: removing the company's
    // folder would take these invoices with it.
    QStringList _invoice_folders_inside(const QString& slug) const;

    // Turns the legacy files into the first company when there is no company yet. Raises
    // ConfigError when a folder or file cannot be created.
    void _migrate_legacy_company() const;

    // Makes `slug` the active company: the active paths first, then companies.json.
    void _activate_company(const QString& slug);

    // Removes the folders of firmen/ that hold no config.yaml and nothing but .DS_Store; reports
    // the others once at WARNING and leaves them alone.
    void _prune_empty_companies() const;

    // The start-up of the store: prune, scrub (with `credentials` for the profiles' SMTP
    // credential entries), migrate, choose and activate a company. Returns the active slug.
    // Raises ConfigError when the first company cannot be created.
    QString _init_companies(CredentialStore& credentials);
    // The same with the operating system's credential store.
    QString _init_companies();

    // Where the shipped resource `relative` (for example "assets/logo.png") lies, whether it
    // exists or not.
    QString _asset_path(const QString& relative) const;

private:
    StoreLocations locations_;
    QString active_config_;
    QString active_mapping_;
    int scrubbed_ = 0;
};

}  // namespace tabulon
