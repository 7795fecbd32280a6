#pragma once

#include <QString>

namespace tabulon {

// Keeps Unicode letters and digits, "-" and "_"; every other character becomes "_"; leading
// and trailing "_" are removed. Values cleaned so cannot name another folder.
QString clean_filename_part(const QString& text);

// Longest base name in UTF-8 bytes. File systems allow 255 bytes (or UTF-16 units) per name;
// the rest is room for a "_2"-style suffix, the extension and the temporary name's suffix.
constexpr qsizetype MAX_BASE_NAME_BYTES = 200;

// Turns a filled-in file-name pattern into a name that stays inside its folder on every
// platform (the rules are listed in the README under "File names"):
// - "/", "\", ":", "*", "?", '"', "<", ">", "|" and control characters become "_", so the
//   pattern cannot name or climb into another folder;
// - dots and blanks at the start and the end are removed (no hidden files, no "..", nothing
//   Windows would cut off);
// - a Windows device name (CON, NUL, COM1, ...; also before a dot) gets "_" after it;
// - an empty result becomes "RE_<number>_<date>" ("RE_<date>" without a number);
// - a result longer than MAX_BASE_NAME_BYTES is cut at a character boundary, and when the cut
//   loses the invoice number, "_<number>" takes the end.
// `number` and `date` are the cleaned invoice number and the date text of the pattern.
QString safe_base_name(const QString& filled_pattern, const QString& number, const QString& date);

}  // namespace tabulon
