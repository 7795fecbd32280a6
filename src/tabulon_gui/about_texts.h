#pragma once

#include <QString>

namespace tabulon {

// The product texts of the about dialog.

inline const QString MAKER = QStringLiteral("Nordhalm");
inline const QString MAKER_WEBSITE = QStringLiteral("https://www.nordhalm.de/tabulon");
inline const QString MAKER_CONTACT = QStringLiteral("tabulon@nordhalm.de");
inline const QString RIGHTS_NOTICE = QStringLiteral("© 2026 Nordhalm. Alle Rechte vorbehalten.");

// The end-user agreement.
extern const QString LICENSE_AGREEMENT_TEXT;
// What Tabulon stores on the computer and what it sends where.
extern const QString PRIVACY_TEXT;
// The open-source libraries that the program is built with, with their licences.
extern const QString OPEN_SOURCE_TEXT;

}  // namespace tabulon
