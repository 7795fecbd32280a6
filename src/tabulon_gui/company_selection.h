#pragma once

#include "tabulon_gui/profiles/company_store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabulon {

// What the company selector and the window title show for a company list and the active slug.
struct CompanySelection {
    std::vector<CompanyEntry> companies;
    // The selector's entries: the display names in list order.
    QStringList names;
    // The active company's display name; else the first name; empty for an empty list.
    QString text;
    // "Tabulon — " and the active company's name; "Tabulon" when the active slug is not listed.
    QString window_title;

    static CompanySelection of(std::vector<CompanyEntry> companies, const QString& active_slug);

    // The slug of the first company named `name` in list order; none when no company has that
    // name.
    std::optional<QString> slug_named(const QString& name) const;
};

}  // namespace tabulon
