/*
 * Starts a company store for callers without a window and picks the paths for one company.
 * _init_companies runs first in every case, so pruning, migration and activation happen before any
 * slug is checked.
 */
#include "tabulon_gui/profiles/command_company.h"

#include "platform/config_error.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QStringList>

#include <algorithm>

namespace tabulon {

CompanyPaths init_company_for_command(CompanyStore& store, CredentialStore& credentials,
                                      const std::optional<QString>& slug)
{
    const QString active = store._init_companies(credentials);
    // Without a slug, the paths of the company the start-up activated are returned.
    if (!slug)
        return {active, store.active_config_path(), store.active_mapping_path()};

    const std::vector<CompanyEntry> companies = store._list_companies();
    const bool listed = std::any_of(companies.begin(), companies.end(),
                                    [&](const CompanyEntry& company) { return company.slug == *slug; });
    // An unknown slug stops with every listed slug named in the message.
    if (!listed) {
        QStringList known;
        for (const CompanyEntry& company : companies)
            known << company.slug;
        throw ConfigError(QStringLiteral("Die Firma „%1“ gibt es nicht. Vorhandene Firmen: %2")
                              .arg(*slug, known.join(QStringLiteral(", "))));
    }
    // Paths are built from the slug alone; the stored active company stays as the start-up left
    // it.
    return {*slug, store._company_config(*slug), store._company_mapping(*slug)};
}

}  // namespace tabulon
