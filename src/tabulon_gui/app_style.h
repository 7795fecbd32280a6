#pragma once

class QWidget;

namespace tabulon {

// Gives the window, and every dialog it owns, the flat look of the style sheet
// resources/style/tabulon.qss (compiled into the program). "Segoe UI" and "Consolas" are asked
// for by name; where they are missing, the platform's sans-serif and monospace fonts stand in.
void apply_app_style(QWidget& window);

}  // namespace tabulon
