#include "tabulon_gui/profiles/credential_scrub.h"

#include "platform/smtp_credentials.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/profiles/folder_entries.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tabulon {

// The example account that earlier templates (resources/config.yaml) carried.
const QStringList SHIPPED_SMTP_USERS = {QStringLiteral("rechnung@example.com")};

namespace {

struct ScrubTarget {
    QString path;
    bool is_company = false;
};

std::vector<ScrubTarget> scrub_targets(const CompanyStore& store)
{
    std::vector<ScrubTarget> targets = {{store.legacy_config_path(), false}};
    QStringList company_configs;
    for (const QString& slug : sorted_entries(store.companies_folder(), QDir::Dirs)) {
        if (QFileInfo::exists(store._company_config(slug)))
            company_configs << store._company_config(slug);
    }
    // In order of the whole path, as a listing of firmen/*/config.yaml gives them.
    std::sort(company_configs.begin(), company_configs.end(), code_point_less);
    for (const QString& path : company_configs)
        targets.push_back({path, true});
    return targets;
}

// True when the file held a shipped example account and has been cleaned.
bool scrub_file(const ScrubTarget& target, CredentialStore& credentials)
{
    YAML::Node document = read_yaml_file(target.path);
    const YAML::Node shown_email = read_section(document, "email");
    if (!SHIPPED_SMTP_USERS.contains(read_text(shown_email["smtp_user"]).trimmed().toLower()))
        return false;

    YAML::Node email = section_for_update(document, "email");
    const YAML::Node& held = email;
    const QString smtp_host = read_text(held["smtp_host"]);
    const QString smtp_user = read_text(held["smtp_user"]);
    email["enabled"] = truth_node(false);
    for (const char* key : {"smtp_host", "smtp_user", "smtp_password", "from_address"})
        email[key] = text_node(QString());
    // The entry goes first: should the write fail, the next start finds the example account again
    // and removing an entry that is already gone is no error.
    if (target.is_company)
        remove_smtp_password(credentials, smtp_host, smtp_user);
    write_yaml_file(target.path, document, KeyOrder::AsRead);
    return true;
}

}  // namespace

int _scrub_shipped_credentials(const CompanyStore& store, CredentialStore& credentials)
{
    int cleaned = 0;
    for (const ScrubTarget& target : scrub_targets(store)) {
        if (!QFileInfo::exists(target.path))
            continue;
        try {
            if (!scrub_file(target, credentials))
                continue;
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("Konfiguration nicht bereinigt (%1): %2")
                                        .arg(QDir::toNativeSeparators(target.path), QString::fromUtf8(error.what()));
            continue;
        }
        ++cleaned;
        qWarning().noquote() << QStringLiteral("Mitgelieferte SMTP-Zugangsdaten entfernt: %1")
                                    .arg(QDir::toNativeSeparators(target.path));
    }
    return cleaned;
}

}  // namespace tabulon
