#pragma once

#include "page_layout/layout_font.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace tabulon {

// (regular font name, bold font name), e.g. ("DejaVuSans", "DejaVuSans-Bold").
using FontPair = std::pair<QString, QString>;

// One TrueType pair that the invoice layout may use.
struct FontCandidate {
    const char* regular_file;
    const char* bold_file;
    const char* family;
};

inline constexpr std::array<FontCandidate, 5> FONT_CANDIDATES{{
    {"arial.ttf", "arialbd.ttf", "Arial"},
    {"Arial.ttf", "Arial Bold.ttf", "Arial"},
    {"calibri.ttf", "calibrib.ttf", "Calibri"},
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans"},
    {"Helvetica.ttf", "Helvetica-Bold.ttf", "Helvetica"},
}};

// The folders searched for the pairs, in order: Windows, macOS, then the Linux DejaVu folders.
// Folders built from LOCALAPPDATA or HOME are left out when the variable is not set.
QStringList ALL_FONT_DIRS();

// The folders the invoice layout takes its fonts from: the fonts shipped with an installed
// program (its resource folder's `fonts`), so that the page looks the same on every system, then
// ALL_FONT_DIRS as the fallback (a development run, or an installation without them).
QStringList layout_font_dirs(const QString& program_folder);

// The fonts of the invoice layout, chosen once per process on first call (thread-safe) from
// layout_font_dirs of this program.
FontPair _register_fonts();

// The search itself over the given folders: folders outer, pairs inner; the first pair whose
// two files exist and load wins. Without one it gives ("Helvetica", "Helvetica-Bold"), names
// that no file stands behind, so layout_font() refuses them. Loads the winning faces under their
// names for layout_font() but does not change the process choice.
FontPair _register_fonts(const QStringList& dirs);

// The face registered under `name` at `size` points. Throws LayoutError for a name that no
// loaded file stands behind: a PDF/A page may only use fonts it embeds.
LayoutFont layout_font(const QString& name, qreal size);

}  // namespace tabulon
