#pragma once

#include <QString>

#include <stdexcept>

namespace tabulon {

// A workbook that cannot be read: missing, not a workbook, protected, damaged or unsafe. The
// description is German and names the file; the Excel input passes it on to the user as is.
class WorkbookError : public std::runtime_error
{
public:
    explicit WorkbookError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace tabulon
