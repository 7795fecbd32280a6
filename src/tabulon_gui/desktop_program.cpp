/*
 * Wires up the program in order: logging first, then Qt's German translator, then the main window
 * with the real message boxes, desktop and credential seams, and finally the dialog hooks on that
 * window.
 */
#include "tabulon_gui/desktop_program.h"

#include "platform/logging.h"
#include "tabulon_gui/dialog_hooks.h"
#include "tabulon_gui/qt_translations.h"

#include <QCoreApplication>
#include <QDebug>

namespace tabulon {

DesktopProgram::DesktopProgram(const StoreLocations& locations, const CommandLine& command_line)
    : store_(locations)
{
    setup_logging();
    // A missing translation only logs a warning, and the start continues.
    if (load_qt_translations(qt_german_, store_.locations()))
        QCoreApplication::installTranslator(&qt_german_);
    else
        qWarning().noquote() << QStringLiteral("Qt-Übersetzung qtbase_de.qm nicht gefunden – "
                                               "Standardknöpfe erscheinen englisch.");
    AppOptions options;
    options.initial_workbook = command_line.initial_workbook();
    options.initial_invoice = command_line.initial_invoice();
    // window_ is declared last, so it is destroyed before the store and seams it is given.
    window_ = std::make_unique<App>(store_, AppSeams{message_boxes_, desktop_, credentials_}, std::move(options));
    install_dialogs(*window_);
}

DesktopProgram::~DesktopProgram() = default;

}  // namespace tabulon
