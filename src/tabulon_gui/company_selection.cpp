#include "tabulon_gui/company_selection.h"

namespace tabulon {

CompanySelection CompanySelection::of(std::vector<CompanyEntry> companies, const QString& active_slug)
{
    CompanySelection selection;
    selection.companies = std::move(companies);
    std::optional<QString> current;
    for (const CompanyEntry& entry : selection.companies) {
        selection.names << entry.name;
        if (!current && entry.slug == active_slug)
            current = entry.name;
    }
    if (current)
        selection.text = *current;
    else if (!selection.names.isEmpty())
        selection.text = selection.names.front();
    selection.window_title = current ? QStringLiteral("Tabulon — ") + *current : QStringLiteral("Tabulon");
    return selection;
}

std::optional<QString> CompanySelection::slug_named(const QString& name) const
{
    for (const CompanyEntry& entry : companies) {
        if (entry.name == name)
            return entry.slug;
    }
    return std::nullopt;
}

}  // namespace tabulon
