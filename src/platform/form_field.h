#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace tabulon {

// One entry row of a settings or mapping form: its key in the file and its German label. The
// tables of rows live beside the readers of the files, so that a note about a value can name
// the field the user fills it in, in the dialog's own words.
struct FormField {
    const char* key;
    const char* label;
};

// A label as a note names its field: without the closing colon and without a trailing example
// or explanation in brackets ("Land (z. B. DE):" gives "Land").
QString form_field_name(const char* label);

// The name (form_field_name) of the row of `rows` whose key is `key`; none when no row has it.
template <std::size_t N>
std::optional<QString> form_field_name_of(const std::array<FormField, N>& rows, QStringView key)
{
    for (const FormField& row : rows) {
        if (key == QLatin1String(row.key)) {
            return form_field_name(row.label);
        }
    }
    return std::nullopt;
}

}  // namespace tabulon
