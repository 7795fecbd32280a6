#pragma once

#include <QString>

namespace tabulon {

// The one version of Tabulon: the main window's subtitle and footer and the about dialog show it.
inline const QString APP_VERSION = QStringLiteral("1.5");

}  // namespace tabulon
