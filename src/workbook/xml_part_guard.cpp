/*
 * Implements the checks shared by the part readers: refuse() scans each piece of raw bytes for
 * markup declarations before the parser sees it, note_error() keeps libxml2's first message, and
 * check() turns the outcome into an exception once parsing is over.
 */
#include "workbook/xml_part_guard.h"

#include "workbook/workbook_error.h"

#include <algorithm>
#include <cstring>

namespace tabulon {

// "<!D" (DOCTYPE) and "<!E" (ENTITY); comments "<!--" and "<![CDATA[" are harmless.
bool XmlPartGuard::refuse(const char* data, std::size_t size)
{
    if (declaration_found_) {
        return true;
    }
    // The two bytes kept from the previous piece are joined to this piece's first two, so a
    // declaration split across pieces is still found: a piece ending in "<!" followed by one
    // starting with "D" is refused.
    char window[4] = {tail_[0], tail_[1], 0, 0};
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 2); ++i) {
        window[2 + i] = data[i];
        const char* w = window + i;
        if (w[0] == '<' && w[1] == '!' && (w[2] == 'D' || w[2] == 'E')) {
            declaration_found_ = true;
            return true;
        }
    }
    // Markup declarations are rare, so "<!" is searched for rather than every "<".
    for (const char* p = data, *end = data + size;
         (p = static_cast<const char*>(memmem(p, static_cast<std::size_t>(end - p), "<!", 2)));) {
        if (end - p >= 3 && (p[2] == 'D' || p[2] == 'E')) {
            declaration_found_ = true;
            return true;
        }
        p += 2;
    }
    // A one-byte piece shifts the kept bytes so they stay the last two seen overall; an empty
    // piece leaves them as they are.
    if (size >= 2) {
        tail_[0] = data[size - 2];
        tail_[1] = data[size - 1];
    } else if (size == 1) {
        tail_[0] = tail_[1];
        tail_[1] = data[0];
    }
    return false;
}

void XmlPartGuard::note_error(const char* message)
{
    // Only the first message is kept, with trailing newlines and spaces trimmed.
    if (!first_error_.empty() || !message) {
        return;
    }
    first_error_ = message;
    while (!first_error_.empty() && (first_error_.back() == '\n' || first_error_.back() == ' ')) {
        first_error_.pop_back();
    }
}

void XmlPartGuard::check(const ZipPackage& package, const std::string& part, bool parse_failed) const
{
    // A parked exception is reported first, then a refused part, then a parse failure, so the most
    // specific cause wins.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    const QString part_name = QString::fromStdString(part);
    if (declaration_found_) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: der Teil „%2“ enthält eine "
                                           "Dokumenttyp- oder Entity-Deklaration, die in Excel-Dateien nicht vorkommt.")
                                .arg(package.file_name(), part_name));
    }
    if (parse_failed) {
        const QString detail = first_error_.empty() ? QStringLiteral("ungültiges XML") : QString::fromStdString(first_error_);
        throw package.damaged(QStringLiteral("Teil „%1“: %2").arg(part_name, detail));
    }
}

}  // namespace tabulon
