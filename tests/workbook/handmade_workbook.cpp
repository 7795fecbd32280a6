/*
 * Builds minimal SpreadsheetML packages from XML fragments and writes them as zip files with
 * libzip, for tests that need input no library writes. parts assembles the package relationships,
 * the workbook part with its sheet list, one worksheet part per sheet, the workbook relationships
 * and the optional shared strings and styles, then appends extra_parts; write passes that list to
 * write_zip. Relationship ids and part names are numbered together, so the sheet at index i gets
 * rId(i+1) and sheet(i+1).xml.
 */
#include "handmade_workbook.h"

#include <QFile>

#include <zip.h>

#include <stdexcept>

namespace tabulon::test {

namespace {

// Namespace URIs pasted as the default namespaces of the generated root elements.
const std::string MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace

// ZIP_TRUNCATE replaces any existing file. The buffers are added with freep 0, so libzip does not
// take ownership, and they are read only when zip_close writes the archive; the strings in parts
// must stay alive until then, which holds because the caller's list outlives this call.
// ZIP_FL_OVERWRITE lets a later entry of the same name replace an earlier one. Every failure
// discards the archive and throws std::runtime_error.
void write_zip(const QString& path, const PartList& parts)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        throw std::runtime_error("cannot create zip");
    }
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add zip entry");
        }
    }
    // zip_close is where the entries are compressed and written; when it fails the archive is
    // still open and has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write zip");
    }
}

PartList HandmadeWorkbook::parts() const
{
    PartList parts;
    parts.emplace_back("_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + PKG_REL_NS
                                          + "\"><Relationship Id=\"rId1\" Type=\"" + REL_NS
                                          + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + MAIN_NS + "\" xmlns:r=\"" + REL_NS
                           + "\">" + workbook_children + "<sheets>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + PKG_REL_NS + "\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // Sheet names are pasted into the attribute as they are, so the caller must pass them
        // already XML-escaped.
        workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\""
                                                                   + MAIN_NS + "\" xmlns:r=\"" + REL_NS + "\">"
                                                                   + sheets[i].second + "</worksheet>");
    }
    // defined_names is placed after </sheets>, and the <definedNames> element is left out entirely
    // when it is empty.
    workbook += "</sheets>";
    if (!defined_names.empty()) {
        workbook += "<definedNames>" + defined_names + "</definedNames>";
    }
    workbook += "</workbook>";
    // The shared strings relationship uses an absolute target and the styles relationship one
    // relative to xl/; both name parts inside xl/.
    if (!shared_strings.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + REL_NS + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + MAIN_NS + "\">" + shared_strings + "</sst>");
    }
    if (!styles.empty()) {
        rels += "<Relationship Id=\"rIdY\" Type=\"" + REL_NS + "/styles\" Target=\"styles.xml\"/>";
        parts.emplace_back("xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + MAIN_NS + "\">"
                                                + styles + "</styleSheet>");
    }
    rels += "</Relationships>";
    // The workbook part and its relationships are added only now, because the sheet loop and the
    // optional parts were still appending to both strings.
    parts.emplace_back("xl/workbook.xml", workbook);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    // Extra parts come last, so through ZIP_FL_OVERWRITE in write_zip one with a generated part's
    // name replaces that part.
    for (const auto& extra : extra_parts) {
        parts.push_back(extra);
    }
    return parts;
}

void HandmadeWorkbook::write(const QString& path) const
{
    write_zip(path, parts());
}

}  // namespace tabulon::test
