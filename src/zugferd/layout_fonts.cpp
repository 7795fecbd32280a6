/*
 * Searches a fixed list of folders for a regular and bold TrueType pair, loads both into Qt's
 * application font database, and records the Qt family each registered name maps to. The
 * parameterless _register_fonts runs that search once per process and keeps the result.
 * layout_font turns a returned name into a QFont through the shared table. When no pair loads, the
 * Helvetica names come back; they are not in the table, so they take layout_font's fallback path.
 */
#include "zugferd/layout_fonts.h"

#include "platform/installed_resources.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

namespace tabulon {
namespace {

// Registered name -> the family Qt knows the file under, plus whether it is the bold face.
struct RegisteredFace {
    QString qt_family;
    bool bold = false;
};

QHash<QString, RegisteredFace>& registered_faces()
{
    // Function-local table shared by _register_fonts, which fills it, and layout_font, which reads
    // it. Entries are only ever added.
    static QHash<QString, RegisteredFace> faces;
    return faces;
}

// Loads one font file; returns its family as Qt names it, or throws with the reason.
QString load_font_file(const QString& path)
{
    // addApplicationFont returns -1 for a file Qt cannot load.
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        throw std::runtime_error(QStringLiteral("Datei %1 ist keine lesbare TrueType-Schrift").arg(path).toStdString());
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        // The file loaded but names no family, so it is removed from the database again before the
        // error is thrown.
        QFontDatabase::removeApplicationFont(id);
        throw std::runtime_error(QStringLiteral("Datei %1 enthält keine Schriftfamilie").arg(path).toStdString());
    }
    return families.first();
}

}  // namespace

QStringList ALL_FONT_DIRS()
{
    // List order is search priority: Windows system and per-user folders first, then macOS
    // folders, then Linux DejaVu folders. Folders that do not exist are skipped during the search.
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
    // Fonts shipped in the installed resources folder are tried before any system folder.
    return QStringList{QDir(resources).filePath(QStringLiteral("fonts"))} + ALL_FONT_DIRS();
}

FontPair _register_fonts(const QStringList& dirs)
{
    // Folders form the outer loop, so any pair in an earlier folder wins over a candidate found
    // only in a later one. The first pair that loads ends the search.
    for (const QString& dir_path : dirs) {
        const QDir dir(dir_path);
        if (!dir.exists()) {
            continue;
        }
        for (const FontCandidate& candidate : FONT_CANDIDATES) {
            const QString regular = dir.filePath(QString::fromLatin1(candidate.regular_file));
            const QString bold = dir.filePath(QString::fromLatin1(candidate.bold_file));
            if (!QFileInfo(regular).isFile() || !QFileInfo(bold).isFile()) {
                continue;
            }
            const QString family = QString::fromLatin1(candidate.family);
            const QString bold_name = family + QStringLiteral("-Bold");
            try {
                const QString regular_family = load_font_file(regular);
                const QString bold_family = load_font_file(bold);
                // Both names enter the table only after both files have loaded. A failure in
                // either file skips this candidate.
                registered_faces().insert(family, RegisteredFace{regular_family, false});
                registered_faces().insert(bold_name, RegisteredFace{bold_family, true});
            } catch (const std::exception& error) {
                qCDebug(lc_zugferd).noquote()
                    << QStringLiteral("Schriftart %1 fehlgeschlagen: %2").arg(family, QString::fromUtf8(error.what()));
                continue;
            }
            qCDebug(lc_zugferd).noquote() << QStringLiteral("Schriftart registriert: %1 (%2)").arg(family, dir_path);
            return {family, bold_name};
        }
    }
    qCInfo(lc_zugferd).noquote() << QStringLiteral("Keine TrueType-Schrift gefunden \u2013 verwende eingebautes Helvetica.");
    return {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")};
}

FontPair _register_fonts()
{
    // Function-local static: the search runs on the first call only, and every later call returns
    // the same pair.
    static const FontPair chosen = _register_fonts(layout_font_dirs(QCoreApplication::applicationDirPath()));
    return chosen;
}

QFont layout_font(const QString& name, qreal size)
{
    QFont font;
    const auto found = registered_faces().constFind(name);
    if (found != registered_faces().constEnd()) {
        font.setFamily(found->qt_family);
        font.setBold(found->bold);
    } else {
        // A name not in the table is taken as a family name. A "-Bold" suffix (five characters) is
        // cut off and becomes the bold flag, so "Helvetica-Bold" gives family "Helvetica", bold.
        const bool bold = name.endsWith(QStringLiteral("-Bold"));
        font.setFamily(bold ? name.chopped(5) : name);
        font.setBold(bold);
    }
    font.setPointSizeF(size);
    // Invoice texts need no shaping (no ligatures, no contextual forms); skipping it makes
    // measuring and drawing a cell about a third cheaper and keeps words such as "fl" searchable.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace tabulon
