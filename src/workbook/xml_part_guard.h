#pragma once

#include "workbook/zip_package.h"

#include <cstddef>
#include <exception>
#include <string>

namespace tabulon {

// What both XML readers of a workbook part share: the bytes are checked for document type and
// entity declarations before libxml2 sees them (such a part is refused, so nothing can be
// declared, expanded or fetched), libxml2's first error is kept for the message, and an
// exception raised inside a libxml2 callback is parked here, because it cannot cross libxml2's
// C frames, and rethrown once libxml2 has returned.
class XmlPartGuard
{
public:
    // True once a declaration was seen in this or an earlier piece of the part.
    bool refuse(const char* data, std::size_t size);
    void park(std::exception_ptr failure) { failure_ = std::move(failure); }
    bool has_parked() const { return static_cast<bool>(failure_); }
    void note_error(const char* message);

    // Rethrows a parked exception, else throws the WorkbookError for a refused part or, when
    // `parse_failed`, for malformed XML; returns when all is well.
    void check(const ZipPackage& package, const std::string& part, bool parse_failed) const;

private:
    std::exception_ptr failure_;
    bool declaration_found_ = false;
    char tail_[2] = {0, 0};
    std::string first_error_;
};

}  // namespace tabulon
