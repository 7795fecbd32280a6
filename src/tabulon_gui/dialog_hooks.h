#pragma once

namespace tabulon {

class App;

// Connects the main window's "Einstellungen …", "Über & Rechtliches" and "Hilfe" to the
// settings dialog (on the active company), the about dialog and the help page.
void install_dialogs(App& app);

}  // namespace tabulon
