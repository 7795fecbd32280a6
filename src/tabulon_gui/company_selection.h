#pragma once

#include "tabulon_gui/profiles/company_store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabulon {

// What the company selector and the window title show for a company list and the active slug.
// Two companies may carry the same name: their entries then name the folder as well, and a
// choice is taken by its position in the list, never by its text.
struct CompanySelection {
    std::vector<CompanyEntry> companies;
    // The selector's entries in list order (labels_of).
    QStringList labels;
    // The position of the active company; else 0; -1 for an empty list.
    int current = -1;
    // The entry at `current`; empty for an empty list.
    QString text;
    // "Tabulon — " and the active company's entry; "Tabulon" when the active slug is not listed.
    QString window_title;

    static CompanySelection of(std::vector<CompanyEntry> companies, const QString& active_slug);

    // One entry per company, in list order: the display name, and for a name that more than one
    // company carries, the name followed by the company's folder name in brackets.
    static QStringList labels_of(const std::vector<CompanyEntry>& companies);

    // The slug of the entry at `index`; none outside the list.
    std::optional<QString> slug_at(int index) const;
};

}  // namespace tabulon
