/*
 * Loads Qt's German translation into the given translator from the first folder that holds it,
 * trying the packaged resource folder before Qt's own folder.
 */
#include "tabulon_gui/qt_translations.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

namespace tabulon {

bool load_qt_translations(QTranslator& translator, const StoreLocations& locations)
{
    QStringList folders;
    if (locations.packaged)
        folders << QDir(locations.resource_folder).filePath(QStringLiteral("translations"));
    // Qt's own folder comes last, so a file shipped with the program wins over the one installed
    // with Qt.
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& folder : folders) {
        // load() returns true on success; the loop stops at the first folder that has the file.
        if (translator.load(QStringLiteral("qtbase_de"), folder))
            return true;
    }
    return false;
}

}  // namespace tabulon
