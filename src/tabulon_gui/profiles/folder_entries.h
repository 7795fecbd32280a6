#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace tabulon {

// Order by character code (Unicode code points), independent of the user's locale.
bool code_point_less(const QString& left, const QString& right);

// The names of the entries of `folder` of the given kinds, hidden ones included, in
// character-code order. Empty when the folder does not exist.
QStringList sorted_entries(const QString& folder, QDir::Filters kinds);

}  // namespace tabulon
