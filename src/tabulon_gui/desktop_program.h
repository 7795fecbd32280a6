#pragma once

#include "platform/keychain_credential_store.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/command_line.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/profiles/store_locations.h"
#include "tabulon_gui/qt_desktop.h"
#include "tabulon_gui/qt_message_boxes.h"

#include <QTranslator>

#include <memory>

namespace tabulon {

// The desktop program once its command line is known and a QApplication exists: the company
// store on `locations`, Qt's German texts, the general log, the real seams and the main window
// with its dialogs. Raises ConfigError when the data root or the first company cannot be created; the
// start then ends without a window.
class DesktopProgram
{
public:
    DesktopProgram(const StoreLocations& locations, const CommandLine& command_line);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    App& window() { return *window_; }

private:
    CompanyStore store_;
    // Installed into the application while the program runs, before any window exists.
    QTranslator qt_german_;
    QtMessageBoxes message_boxes_;
    QtDesktop desktop_;
    KeychainCredentialStore credentials_;
    std::unique_ptr<App> window_;
};

}  // namespace tabulon
