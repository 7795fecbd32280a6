#pragma once

#include <QString>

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

}  // namespace tabulon
