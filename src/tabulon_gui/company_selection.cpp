/*
 * Builds what the company selector and window title show from a company list and the active slug,
 * and maps a selector position back to a slug. of() computes the labels first, in the same order
 * as the companies, so `current` indexes both lists alike.
 */
#include "tabulon_gui/company_selection.h"

#include <algorithm>

namespace tabulon {

CompanySelection CompanySelection::of(std::vector<CompanyEntry> companies, const QString& active_slug)
{
    CompanySelection selection;
    selection.companies = std::move(companies);
    selection.labels = labels_of(selection.companies);
    // find_if takes the first matching slug. For example, with slugs a, b, c and active "b",
    // current is 1; with active "x", current falls back to 0, yet the title stays "Tabulon"
    // because listed is false.
    const auto active = std::find_if(selection.companies.begin(), selection.companies.end(),
                                     [&](const CompanyEntry& entry) { return entry.slug == active_slug; });
    const bool listed = active != selection.companies.end();
    if (listed)
        selection.current = static_cast<int>(active - selection.companies.begin());
    else if (!selection.companies.empty())
        selection.current = 0;
    // Skipped for an empty list, where current stays -1 and there is no label to read.
    if (selection.current >= 0)
        selection.text = selection.labels.at(selection.current);
    selection.window_title = listed ? QStringLiteral("Tabulon — ") + selection.text : QStringLiteral("Tabulon");
    return selection;
}

QStringList CompanySelection::labels_of(const std::vector<CompanyEntry>& companies)
{
    QStringList labels;
    for (const CompanyEntry& entry : companies) {
        // The count includes the entry itself, so a value above 1 means another company shares the
        // name. For example, two "Müller GmbH" in folders mueller and mueller-2 become "Müller
        // GmbH (mueller)" and "Müller GmbH (mueller-2)".
        const auto same_name = std::count_if(companies.begin(), companies.end(),
                                             [&](const CompanyEntry& other) { return other.name == entry.name; });
        labels << (same_name > 1 ? QStringLiteral("%1 (%2)").arg(entry.name, entry.slug) : entry.name);
    }
    return labels;
}

std::optional<QString> CompanySelection::slug_at(int index) const
{
    // The negative check comes first, so the cast to size_t never wraps a negative index into a
    // huge one.
    if (index < 0 || static_cast<std::size_t>(index) >= companies.size())
        return std::nullopt;
    return companies[static_cast<std::size_t>(index)].slug;
}

}  // namespace tabulon
