/*
 * Strips a form label down to the name a note uses: outer blanks, then one final colon, then a
 * trailing bracketed part.
 */
#include "platform/form_field.h"

namespace tabulon {

QString form_field_name(const char* label)
{
    QString name = QString::fromUtf8(label).trimmed();
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    if (name.endsWith(u')')) {
        const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
        // Testing for greater than 0 keeps a label that begins with " (" whole, so the name never
        // ends up empty.
        if (open > 0) {
            name.truncate(open);
        }
    }
    return name;
}

}  // namespace tabulon
