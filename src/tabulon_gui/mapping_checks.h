#pragma once

#include "tabulon_gui/settings_values.h"

#include <QString>

#include <array>
#include <cstddef>

namespace tabulon {

// The input checks of the mapping form, shared by its basic and its further entries so that every
// entry is refused with the same German words. Each gives the sentence that names the entry, or
// empty text when the value is fine.

// A row range: the first and last row as typed (either may be empty; the last one then means
// "automatically"), named `first_name` and `last_name` in the message.
QString rows_problem(const QString& first, const QString& last, const QString& first_name, const QString& last_name);

// A cell address of the header field `field`, in the mode of fixed cells.
QString cell_problem(const FormField& field, const QString& address);

// Column letters of the line column `field`; `prefix` says which table the column belongs to.
QString column_problem(const FormField& field, const QString& letters, const QString& prefix = QString());

// The first problem of `values` taken as cell addresses, in the order of `fields`.
template <std::size_t N>
QString first_cell_problem(const std::array<FormField, N>& fields, const std::array<QString, N>& values)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (QString problem = cell_problem(fields[i], values[i]); !problem.isEmpty()) {
            return problem;
        }
    }
    return {};
}

// The first problem of `values` taken as column letters, in the order of `fields`.
template <std::size_t N>
QString first_column_problem(const std::array<FormField, N>& fields, const std::array<QString, N>& values,
                             const QString& prefix = QString())
{
    for (std::size_t i = 0; i < N; ++i) {
        if (QString problem = column_problem(fields[i], values[i], prefix); !problem.isEmpty()) {
            return problem;
        }
    }
    return {};
}

}  // namespace tabulon
