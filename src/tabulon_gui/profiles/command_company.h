#pragma once

#include "platform/credential_store.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QString>

#include <optional>

namespace tabulon {

// The files a conversion without a window works with.
struct CompanyPaths {
    QString slug;
    QString config;   // the company's config.yaml
    QString mapping;  // its excel_mapping.yaml; may be missing (then refuse with NO_MAPPING_TEXT)
};

// For programs without a window: runs the start-up of `store` (_init_companies with
// `credentials`) and returns the paths of the company `slug` or, without
// one, of the active company. A given slug must name a listed company (it is never taken as a
// path) and does not change the active company. Raises ConfigError with a German message for an
// unknown slug or when the store cannot start.
CompanyPaths init_company_for_command(CompanyStore& store, CredentialStore& credentials,
                                      const std::optional<QString>& slug = std::nullopt);

}  // namespace tabulon
