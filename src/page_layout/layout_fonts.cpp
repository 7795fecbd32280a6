/*
 * Finds a TrueType regular and bold pair in a list of folders, loads both faces into one
 * process-wide registry keyed by name, and hands out a registered face at a size on request. The
 * search fills the registry and layout_font reads it, both under the same mutex. The no-argument
 * _register_fonts runs the search only once per process and keeps the resulting pair. A name must
 * be registered by a search before layout_font is asked for it; until then layout_font throws
 * LayoutError for every name.
 */
#include "page_layout/layout_fonts.h"

#include "platform/installed_resources.h"
#include "platform/logging.h"

#include "page_layout/layout_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace tabulon {
namespace {

// Registered name -> the loaded face. Written while fonts are registered, read by every layout.
struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const FontFace>> faces;
};

// A function-local static, so the registry is built on first use and its construction is
// thread-safe under C++11.
Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

QStringList ALL_FONT_DIRS()
{
    // Every platform's folders are listed on every system; a folder that does not exist is skipped
    // by the exists() check in _register_fonts.
    QStringList dirs{QStringLiteral("C:\\Windows\\Fonts")};
    const QString local_app_data = qEnvironmentVariable("LOCALAPPDATA");
    if (!local_app_data.isEmpty()) {
        dirs << QDir(local_app_data).filePath(QStringLiteral("Microsoft/Windows/Fonts"));
    }
    dirs << QStringLiteral("/System/Library/Fonts/Supplemental") << QStringLiteral("/System/Library/Fonts")
         << QStringLiteral("/Library/Fonts");
    const QString home = QDir::homePath();
    if (!home.isEmpty()) {
        dirs << QDir(home).filePath(QStringLiteral("Library/Fonts"));
    }
    dirs << QStringLiteral("/usr/share/fonts/truetype/dejavu") << QStringLiteral("/usr/share/fonts/dejavu")
         << QStringLiteral("/usr/share/fonts/truetype/ttf-dejavu");
    return dirs;
}

QStringList layout_font_dirs(const QString& program_folder)
{
    const QString resources = installed_resource_folder(program_folder);
    if (resources.isEmpty())
        return ALL_FONT_DIRS();
    // The shipped fonts come first, so they win over any system copy of the same pair.
    return QStringList{QDir(resources).filePath(QStringLiteral("fonts"))} + ALL_FONT_DIRS();
}

FontPair _register_fonts(const QStringList& dirs)
{
    for (const QString& dir_path : dirs) {
        const QDir dir(dir_path);
        if (!dir.exists()) {
            continue;
        }
        for (const FontCandidate& candidate : FONT_CANDIDATES) {
            const QString regular = dir.filePath(QString::fromLatin1(candidate.regular_file));
            const QString bold = dir.filePath(QString::fromLatin1(candidate.bold_file));
            // A candidate counts only when both files exist; a regular face without its bold skips
            // to the next candidate.
            if (!QFileInfo(regular).isFile() || !QFileInfo(bold).isFile()) {
                continue;
            }
            const QString family = QString::fromLatin1(candidate.family);
            const QString bold_name = family + QStringLiteral("-Bold");
            // Both faces are loaded before the lock is taken, so reading the files does not hold
            // the mutex. If either load throws, neither face is inserted. insert() replaces a face
            // already registered under the same name.
            try {
                std::shared_ptr<const FontFace> regular_face = FontFace::load(regular);
                std::shared_ptr<const FontFace> bold_face = FontFace::load(bold);
                const std::lock_guard lock(registry().mutex);
                registry().faces.insert(family, std::move(regular_face));
                registry().faces.insert(bold_name, std::move(bold_face));
            } catch (const std::exception& error) {
                qCDebug(lc_zugferd).noquote()
                    << QStringLiteral("Schriftart %1 fehlgeschlagen: %2").arg(family, QString::fromUtf8(error.what()));
                // A pair that fails to load moves on to the next candidate in the same folder, not
                // to the next folder.
                continue;
            }
            qCDebug(lc_zugferd).noquote() << QStringLiteral("Schriftart registriert: %1 (%2)").arg(family, dir_path);
            return {family, bold_name};
        }
    }
    qCInfo(lc_zugferd).noquote() << QStringLiteral(
        "Keine TrueType-Schrift gefunden \u2013 die eigene Rechnungsseite kann nicht gezeichnet werden.");
    // Nothing is registered under these names, so the first layout_font call with them throws.
    return {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")};
}

FontPair _register_fonts()
{
    // Computed on the first call only; later calls return the same pair, even if the folders
    // change.
    static const FontPair chosen = _register_fonts(layout_font_dirs(QCoreApplication::applicationDirPath()));
    return chosen;
}

LayoutFont layout_font(const QString& name, qreal size)
{
    // The lock keeps a lookup from racing a registration running on another thread.
    const std::lock_guard lock(registry().mutex);
    const auto found = registry().faces.constFind(name);
    if (found == registry().faces.constEnd()) {
        throw LayoutError(QStringLiteral("Die Schrift %1 ist nicht geladen; ohne eingebettete Schrift kann die "
                                         "Rechnungsseite nicht gezeichnet werden.")
                              .arg(name)
                              .toStdString());
    }
    return LayoutFont{*found, size};
}

}  // namespace tabulon
