#pragma once

#include <QString>
#include <QStringList>

namespace tabulon {

// Device names that Windows refuses as folder names, in lower case.
extern const QStringList WINDOWS_RESERVED;

// The folder name for a company name: lower-case ASCII letters, digits and single hyphens, never
// a hyphen at either end, never a reserved device name ("-firma" appended), never empty
// ("firma"). German umlauts and ß are spelt out, accents dropped, other scripts vanish.
QString _slugify(const QString& name);

}  // namespace tabulon
