/*
 * Orders names by Unicode code point, so listings come out the same whatever the locale or the
 * order the file system returns.
 */
#include "tabulon_gui/profiles/folder_entries.h"

#include <algorithm>

namespace tabulon {

bool code_point_less(const QString& left, const QString& right)
{
    // These are UCS-4 values, not UTF-16 units. U+1F600 sorts after U+FF01 here, although its
    // first UTF-16 unit 0xD83D is lower.
    const QList<uint> a = left.toUcs4();
    const QList<uint> b = right.toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

QStringList sorted_entries(const QString& folder, QDir::Filters kinds)
{
    QStringList names = QDir(folder).entryList(kinds | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    std::sort(names.begin(), names.end(), code_point_less);
    return names;
}

}  // namespace tabulon
