#include "tabulon_gui/profiles/command_company.h"

#include "platform/config_error.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QStringList>

#include <algorithm>

namespace tabulon {

CompanyPaths init_company_for_command(CredentialStore& credentials, const std::optional<QString>& slug)
{
    const QString active = _init_companies(credentials);
    if (!slug)
        return {active, active_config_path(), active_mapping_path()};

    const std::vector<CompanyEntry> companies = _list_companies();
    const bool listed = std::any_of(companies.begin(), companies.end(),
                                    [&](const CompanyEntry& company) { return company.slug == *slug; });
    if (!listed) {
        QStringList known;
        for (const CompanyEntry& company : companies)
            known << company.slug;
        throw ConfigError(QStringLiteral("Die Firma „%1“ gibt es nicht. Vorhandene Firmen: %2")
                              .arg(*slug, known.join(QStringLiteral(", "))));
    }
    return {*slug, _company_config(*slug), _company_mapping(*slug)};
}

}  // namespace tabulon
