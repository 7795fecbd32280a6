#pragma once

#include "workbook/zip_package.h"

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

// One relationship of a package part, its target already resolved to a part name.
struct PackageRelationship {
    std::string id;
    std::string type;
    std::string target;  // part name without leading slash; the raw target when external
    bool external = false;

    // Whether the type is the given kind in either namespace ("…/relationships/worksheet").
    bool is(std::string_view kind) const;

    // The relationships of `source_part` ("" for the package itself); none when the part has
    // no relationships part.
    static std::vector<PackageRelationship> read_all(const ZipPackage& package, const std::string& source_part);
    // Resolves `target` against the folder of `source_part`: "worksheets/sheet1.xml" from
    // "xl/workbook.xml" is "xl/worksheets/sheet1.xml", "/xl/x.xml" is absolute, ".." climbs.
    // Percent-escapes are decoded.
    static std::string resolve(const std::string& source_part, std::string_view target);
};

}  // namespace tabulon
