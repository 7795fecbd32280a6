/*
 * Reads a part's relationship list from its _rels sibling in the ZIP package and turns each
 * internal target into a package part name. read_all finds the .rels part beside the source part,
 * streams its Relationship elements and passes each non-external target to resolve. resolve
 * decodes percent-escapes and normalises '.' and '..' segments against the source part's folder.
 */
#include "workbook/package_relationship.h"

#include "workbook/xml_stream.h"

#include <QByteArray>

namespace tabulon {

bool PackageRelationship::is(std::string_view kind) const
{
    // The type must be longer than kind so that a '/' can stand before it.
    if (type.size() <= kind.size()) {
        return false;
    }
    // Only the whole last segment matches, so "sheet" does not match ".../worksheet": the
    // character before the suffix is 'k', not '/'.
    return type.compare(type.size() - kind.size(), kind.size(), kind) == 0
           && type[type.size() - kind.size() - 1] == '/';
}

std::string PackageRelationship::resolve(const std::string& source_part, std::string_view target)
{
    // Decoding happens before splitting, so "%2F" also acts as a separator.
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(target.data(), static_cast<qsizetype>(target.size())));
    std::string path;
    std::string_view rest(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    // A leading slash means the path starts at the package root. Otherwise the base is the source
    // part's folder, which is empty for a part with no slash.
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    } else {
        const auto slash = source_part.rfind('/');
        if (slash != std::string::npos) {
            path = source_part.substr(0, slash);
        }
    }
    std::vector<std::string> segments;
    auto push_segments = [&segments](std::string_view text) {
        while (!text.empty()) {
            const auto slash = text.find('/');
            const std::string_view segment = text.substr(0, slash);
            if (segment == "..") {
                // A ".." at the root is dropped instead of escaping the package: "../../x" from
                // "xl/workbook.xml" gives "x".
                if (!segments.empty()) {
                    segments.pop_back();
                }
            } else if (!segment.empty() && segment != ".") {
                segments.emplace_back(segment);
            }
            if (slash == std::string_view::npos) {
                break;
            }
            text.remove_prefix(slash + 1);
        }
    };
    push_segments(path);
    push_segments(rest);
    std::string result;
    for (const auto& segment : segments) {
        if (!result.empty()) {
            result += '/';
        }
        result += segment;
    }
    return result;
}

std::vector<PackageRelationship> PackageRelationship::read_all(const ZipPackage& package, const std::string& source_part)
{
    std::string rels_part;
    const auto slash = source_part.rfind('/');
    if (slash == std::string::npos) {
        // The package itself ("") gives "_rels/.rels". "xl/workbook.xml" gives
        // "xl/_rels/workbook.xml.rels".
        rels_part = "_rels/" + source_part + ".rels";
    } else {
        rels_part = source_part.substr(0, slash) + "/_rels/" + source_part.substr(slash + 1) + ".rels";
    }
    std::vector<PackageRelationship> relationships;
    // A part without a relationships part has an empty list, not an error.
    if (!package.contains(rels_part)) {
        return relationships;
    }
    XmlStream xml(package, rels_part);
    while (xml.next()) {
        if (!xml.is_start("Relationship")) {
            continue;
        }
        PackageRelationship relationship;
        // Missing attributes become empty strings; the entry is kept.
        relationship.id = xml.attribute("Id").value_or(std::string());
        relationship.type = xml.attribute("Type").value_or(std::string());
        const std::string target = xml.attribute("Target").value_or(std::string());
        relationship.external = xml.attribute("TargetMode").value_or(std::string()) == "External";
        // External targets are not part names, so they are kept as written.
        relationship.target = relationship.external ? target : resolve(source_part, target);
        relationships.push_back(std::move(relationship));
    }
    return relationships;
}

}  // namespace tabulon
