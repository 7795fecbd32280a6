#pragma once

#include "workbook/workbook_error.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct zip;
struct zip_file;

namespace tabulon {

// The zip container of a workbook, opened read-only. Every part is size-checked before it is
// inflated and inflated piece by piece, so a crafted file cannot make us allocate more than it
// declares or more than MAX_PART_SIZE. Failures are WorkbookErrors with a German text.
class ZipPackage
{
public:
    static constexpr std::uint64_t MAX_PART_SIZE = 256ULL * 1024 * 1024;

    // One part being inflated.
    class Entry
    {
    public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // Up to `size` bytes into `buffer`; 0 at the end of the part.
        std::size_t read(char* buffer, std::size_t size);

    private:
        friend class ZipPackage;
        Entry(zip_file* file, std::uint64_t size, const ZipPackage& package, std::string part);

        zip_file* file_;
        std::uint64_t remaining_;
        const ZipPackage& package_;
        std::string part_;
    };

    // Throws WorkbookError for a missing, unreadable, old-format (.xls), password-protected,
    // non-zip or damaged file.
    explicit ZipPackage(const QString& path);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Part names without a leading slash ("xl/workbook.xml"); matched exactly, else ignoring
    // case, because part names are case-insensitive in the package format.
    bool contains(const std::string& part) const;
    // Throws WorkbookError when the part is missing, encrypted or too large.
    std::unique_ptr<Entry> open(const std::string& part) const;

    // The workbook's file name, for messages.
    const QString& file_name() const { return file_name_; }
    // A WorkbookError saying the workbook is damaged, with a detail.
    WorkbookError damaged(const QString& detail) const;

private:
    std::int64_t _locate(const std::string& part) const;
    [[noreturn]] void _raise_for_unopenable(const QString& path, int zip_error) const;

    QString file_name_;
    zip* archive_ = nullptr;
};

}  // namespace tabulon
