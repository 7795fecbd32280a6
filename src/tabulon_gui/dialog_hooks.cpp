/*
 * Gives the main window three hooks, each a lambda that receives the window and opens its dialog
 * or page when called.
 */
#include "tabulon_gui/dialog_hooks.h"

#include "tabulon_gui/about_dialog.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/help_page.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/settings_dialog.h"

namespace tabulon {

void install_dialogs(App& app)
{
    app.set_settings_hook([](App& window) { SettingsDialog::open(window, window.store().active_config_path()); });
    // The about dialog has the window as its Qt parent, so it is deleted with the window; show()
    // does not block.
    app.set_about_hook([](App& window) { (new AboutDialog(&window))->show(); });
    app.set_help_hook([](App& window) { _open_help(window); });
}

}  // namespace tabulon
