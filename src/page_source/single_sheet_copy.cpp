/*
 * Makes a copy of a zipped workbook in which exactly one sheet is visible and active. The workbook
 * part is found through the package's root relationships, then read and screened by XmlPartGuard.
 * It is parsed with libxml2, edited by show_only and serialised again. replaced_part then rebuilds
 * the workbook file's raw bytes with libzip into a new in-memory archive: the edited part takes
 * the old one's place, and every other entry is copied unchanged. write_single_sheet_copy writes
 * that archive to the target path.
 */
#include "page_source/single_sheet_copy.h"

#include "page_source/page_source_error.h"
#include "platform/whole_file.h"
#include "workbook/package_relationship.h"
#include "workbook/workbook_error.h"
#include "workbook/xml_part_guard.h"
#include "workbook/zip_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <QFile>

#include <cstdio>
#include <memory>
#include <string>

namespace tabulon {
namespace {

// Deleters that let unique_ptr release libxml2 documents and libzip sources.
struct XmlDocFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Reads the relationships of the package root (empty source part) and takes the first
// officeDocument target that is internal and present in the package; external or dangling targets
// are skipped.
std::string workbook_part_of(const ZipPackage& package)
{
    for (const PackageRelationship& relationship : PackageRelationship::read_all(package, std::string())) {
        if (relationship.is("officeDocument") && !relationship.external && package.contains(relationship.target)) {
            return relationship.target;
        }
    }
    throw package.damaged(QStringLiteral("keine Arbeitsmappe im Paket"));
}

// Reads the entry in chunks until read returns 0. The guard inspects the raw bytes, and check acts
// on its finding before the bytes are returned for parsing.
std::string read_part(const ZipPackage& package, const std::string& part)
{
    const std::unique_ptr<ZipPackage::Entry> entry = package.open(part);
    std::string bytes;
    char buffer[16384];
    while (const std::size_t got = entry->read(buffer, sizeof buffer)) {
        bytes.append(buffer, got);
    }
    XmlPartGuard guard;
    guard.check(package, part, guard.refuse(bytes.data(), bytes.size()));
    return bytes;
}

// Element nodes only, so text and comment nodes between elements are skipped.
bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

const xmlChar* xml_text(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Hides every sheet but `sheet_name` and makes it the one shown; false when there is no such sheet.
bool show_only(xmlNode* workbook, const QByteArray& sheet_name)
{
    // `index` counts sheet elements across all sheets sections, which gives the zero-based tab
    // position written to activeTab.
    int index = 0;
    int chosen = -1;
    for (xmlNode* section = workbook->children; section; section = section->next) {
        if (!named(section, "sheets")) {
            continue;
        }
        for (xmlNode* sheet = section->children; sheet; sheet = sheet->next) {
            if (!named(sheet, "sheet")) {
                continue;
            }
            xmlChar* name = xmlGetProp(sheet, xml_text("name"));
            // Compared as UTF-8 bytes; a sheet without a name attribute is never chosen.
            const bool is_chosen = name && sheet_name == reinterpret_cast<const char*>(name);
            xmlFree(name);
            // Only the first sheet with the name is made visible by removing its state; a later
            // sheet with the same name is hidden like the rest.
            if (is_chosen && chosen < 0) {
                chosen = index;
                xmlUnsetProp(sheet, xml_text("state"));
            } else {
                // Every other sheet gets state "hidden", replacing any state it had.
                xmlSetProp(sheet, xml_text("state"), xml_text("hidden"));
            }
            ++index;
        }
    }
    // Without a match the views are left untouched; the caller then throws and the parsed document
    // is freed.
    if (chosen < 0) {
        return false;
    }
    for (xmlNode* section = workbook->children; section; section = section->next) {
        if (!named(section, "bookViews")) {
            continue;
        }
        for (xmlNode* view = section->children; view; view = view->next) {
            if (named(view, "workbookView")) {
                // With the sheets "Kalkulation", "Rechnung" and "Einkauf" and "Rechnung" chosen,
                // activeTab becomes "1"; firstSheet is removed so the tab strip falls back to its
                // default start.
                xmlSetProp(view, xml_text("activeTab"), xml_text(std::to_string(chosen).c_str()));
                xmlUnsetProp(view, xml_text("firstSheet"));
            }
        }
    }
    return true;
}

std::string edited_workbook_part(const ZipPackage& package, const std::string& part, const QString& sheet_name)
{
    const std::string original = read_part(package, part);
    // No XML_PARSE_NOENT and no network: the part was checked for declarations above anyway.
    const std::unique_ptr<xmlDoc, XmlDocFree> document(
        xmlReadMemory(original.data(), static_cast<int>(original.size()), nullptr, nullptr, XML_PARSE_NONET));
    // A parse that returns no document and a document without a root element are both reported as
    // a damaged package.
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) {
        throw package.damaged(QStringLiteral("%1 ist kein lesbares XML").arg(QString::fromStdString(part)));
    }
    // The name is passed as UTF-8, the encoding in which libxml2 hands out attribute values.
    if (!show_only(root, sheet_name.toUtf8())) {
        throw PageSourceError(QStringLiteral("Tabellenblatt „%1“ nicht in der Arbeitsmappe %2")
                                  .arg(sheet_name, package.file_name())
                                  .toStdString());
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    // The serialised buffer belongs to libxml2; it is copied into a std::string and then released
    // with xmlFree.
    xmlDocDumpMemoryEnc(document.get(), &bytes, &size, "UTF-8");
    std::string edited(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    xmlFree(bytes);
    return edited;
}

// The message is taken before zip_error_fini, because the text returned by zip_error_strerror
// belongs to the error being finished.
[[noreturn]] void fail_zip(const QString& what, zip_error_t* error)
{
    const QString detail = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw PageSourceError(QStringLiteral("Kopie der Arbeitsmappe nicht anlegbar (%1: %2)").arg(what, detail).toStdString());
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Copies the archive's libzip and system error codes into a local error, so that archive failures
// are formatted and finished the same way as failures of the open calls.
[[noreturn]] void fail_archive(const QString& what, zip_t* archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
    fail_zip(what, &error);
}

// The zip `bytes` with `part` replaced by `content`, built in memory: a temporary path handed to
// libzip would be taken in the wrong code page on Windows. The copy is a new archive in a buffer
// of its own: written back into the source's buffer, libzip's buffer sources (1.7) free memory
// they do not own once the workbook is larger than one buffer fragment.
QByteArray replaced_part(const QByteArray& bytes, const std::string& part, const std::string& content)
{
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip reads `bytes` in place and never frees them; they outlive both archives
    // because they are a parameter.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        fail_zip(QStringLiteral("Puffer"), &error);
    }
    const std::unique_ptr<zip_t, ZipDiscard> original(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!original) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(source);
        fail_zip(QStringLiteral("Öffnen"), &error);
    }
    const std::unique_ptr<zip_source_t, ZipSourceFree> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) {
        fail_zip(QStringLiteral("Puffer"), &error);
    }
    // ZIP_TRUNCATE makes the copy start empty, whatever the empty target buffer holds.
    std::unique_ptr<zip_t, ZipDiscard> copy(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!copy) {
        fail_zip(QStringLiteral("Anlegen"), &error);
    }
    // The copy writes its result into `target`, which we still read afterwards.
    zip_source_keep(target.get());
    // After the opens the error struct is finished; later failures take their codes from the
    // archives through fail_archive.
    zip_error_fini(&error);

    bool replaced = false;
    const zip_int64_t entries = zip_get_num_entries(original.get(), 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        const auto entry = static_cast<zip_uint64_t>(index);
        // Names are read and added with ZIP_FL_ENC_RAW, so each entry keeps its exact name bytes
        // without conversion.
        const char* name = zip_get_name(original.get(), entry, ZIP_FL_ENC_RAW);
        if (!name) {
            fail_archive(QStringLiteral("Lesen"), original.get());
        }
        // Compared case-insensitively, so an entry stored as "xl/Workbook.xml" still matches the
        // relationship target "xl/workbook.xml".
        const bool is_part = qstricmp(name, part.c_str()) == 0;
        replaced = replaced || is_part;
        // The edited content is added by pointer without copying or freeing; libzip reads it
        // during zip_close, while `content` is still alive. Other entries stream whole from the
        // original (start 0, length -1).
        zip_source_t* data = is_part ? zip_source_buffer(copy.get(), content.data(), content.size(), 0)
                                     : zip_source_zip(copy.get(), original.get(), entry, 0, 0, -1);
        if (!data) {
            fail_archive(QStringLiteral("Kopieren"), copy.get());
        }
        if (zip_file_add(copy.get(), name, data, ZIP_FL_ENC_RAW) < 0) {
            // A source that zip_file_add did not take is still owned here and must be freed.
            zip_source_free(data);
            fail_archive(QStringLiteral("Kopieren"), copy.get());
        }
    }
    // If no entry carries the part's name, the function stops before anything is written.
    if (!replaced) {
        throw PageSourceError("Kopie der Arbeitsmappe nicht anlegbar (Teil der Arbeitsmappe fehlt)");
    }
    // zip_close writes the archive into `target` and, on success, frees the zip_t. That is why the
    // pointer is released afterwards. On failure ZipDiscard still discards it.
    if (zip_close(copy.get()) < 0) {
        fail_archive(QStringLiteral("Schreiben"), copy.get());
    }
    copy.release();

    QByteArray result;
    // Because of zip_source_keep, `target` survived the close and can be opened and read back from
    // the start, in chunks until a read returns 0.
    if (zip_source_open(target.get()) < 0) {
        throw PageSourceError("Kopie der Arbeitsmappe nicht lesbar");
    }
    char buffer[65536];
    zip_int64_t got = 0;
    while ((got = zip_source_read(target.get(), buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<qsizetype>(got));
    }
    zip_source_close(target.get());
    // A negative read is checked only after the close, so the source is closed on both paths.
    if (got < 0) {
        throw PageSourceError("Kopie der Arbeitsmappe nicht lesbar");
    }
    return result;
}

}  // namespace

// ZipPackage serves the parsed, edited part; the file is read again as raw bytes because
// replaced_part rebuilds the archive from bytes, and the second read can fail on its own with a
// WorkbookError.
void write_single_sheet_copy(const QString& workbook_path, const QString& sheet_name, const QString& target_path)
{
    const ZipPackage package(workbook_path);
    const std::string part = workbook_part_of(package);
    const std::string edited = edited_workbook_part(package, part, sheet_name);

    QFile file(workbook_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw WorkbookError(QStringLiteral("„%1“ ist nicht lesbar: %2").arg(workbook_path, file.errorString()));
    }
    write_whole_file(target_path, replaced_part(file.readAll(), part, edited));
}

}  // namespace tabulon
