#pragma once

#include "tabulon_gui/profiles/store_locations.h"

#include <QTranslator>

namespace tabulon {

// Loads Qt's own German texts (qtbase_de.qm: the standard buttons "Ja", "Nein", "Abbrechen" of
// message boxes and file choosers) into `translator`: in a packaged run first from the resource
// folder's translations/, where the installation puts the file beside the program, else from
// Qt's translation folder. False when neither holds it; Qt's texts then stay English.
bool load_qt_translations(QTranslator& translator, const StoreLocations& locations);

}  // namespace tabulon
