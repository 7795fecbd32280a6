#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabulon {

// What in an office program's PDF print keeps it from becoming a PDF/A-3b page and cannot be
// repaired afterwards: encryption, a font that is not embedded, JavaScript, a launch action or
// another action PDF/A forbids, content outside the file (external streams, reference and
// PostScript XObjects), LZW compression. Gives the first such reason as a German phrase
// ("Schrift „Calibri“ nicht eingebettet"), none when the print can become the page; what the
// PDF/A assembly repairs anyway (metadata, output intent, document information, interpolated
// images, the file's layout) is not looked at. A PDF that cannot be read is a reason too.
std::optional<QString> pdfa_obstacle(const QByteArray& pdf);

}  // namespace tabulon
