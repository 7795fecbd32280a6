#include "zugferd/zugferd_generator.h"

#include "cii_xml/cii_generator.h"
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/german_format.h"
#include "page_layout/invoice_layout.h"
#include "page_layout/layout_error.h"
#include "page_layout/layout_fonts.h"
#include "page_layout/qpdf_bytes.h"
#include "page_source/page_source_error.h"
#include "page_source/pdfa_precheck.h"
#include "page_source/printed_page_check.h"
#include "platform/allocator_tuning.h"
#include "platform/logging.h"
#include "platform/qprocess_runner.h"
#include "zugferd/deflated_file_writer.h"
#include "zugferd/facturx_xmp.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace tabulon {
namespace {

constexpr char FACTURX_FILE_NAME[] = "factur-x.xml";
constexpr char XML_MIME_NAME[] = "/application/xml";
constexpr char BRIEFPAPIER_PREFIX[] = "q /Briefpapier Do Q\n";
constexpr char NO_OFFICE_PROGRAM[] = "Kein Tabellenprogramm für das Druckbild gefunden";
constexpr char OWN_LAYOUT_USED[] = " – eigenes Layout verwendet";

std::string to_std(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString what_of(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// An embedded file of MIME type `mime_name` (a PDF name such as "/application/xml"), compressed
// here rather than by qpdf when the document is written: at the fast level, and the file's bytes
// need not live until then.
QPDFObjectHandle embedded_file_stream(QPDF& document, const DeflatedFile& file, const std::string& mime_name)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&document);
    stream.replaceStreamData(file.deflated, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle params = QPDFObjectHandle::newDictionary();
    params.replaceKey("/Size", QPDFObjectHandle::newInteger(file.size));
    params.replaceKey("/CheckSum", QPDFObjectHandle::newString(to_std(file.md5)));
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName(mime_name));
    dict.replaceKey("/Params", params);
    return stream;
}

// The invoice's CII, compressed while it is written: a long invoice's XML is never held whole.
DeflatedFile deflated_cii(const Invoice& invoice)
{
    DeflatedFileWriter file;
    write_cii(invoice, [&file](std::string_view piece) { file.add(piece); });
    return file.finish();
}

struct FileSpecification {
    std::string name;
    std::string description;
    // How the file relates to the document (PDF/A-3): /Data for the invoice's XML, /Supplement
    // for a supporting document.
    const char* relationship;
    std::string mime_name;
};

QPDFObjectHandle file_specification(QPDF& document, const QPDFObjectHandle& file_stream, const FileSpecification& file)
{
    QPDFObjectHandle embedded = QPDFObjectHandle::newDictionary();
    embedded.replaceKey("/F", file_stream);
    embedded.replaceKey("/UF", file_stream);
    QPDFObjectHandle filespec = QPDFObjectHandle::newDictionary();
    filespec.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
    filespec.replaceKey("/F", QPDFObjectHandle::newString(file.name));
    filespec.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(file.name));
    filespec.replaceKey("/Desc", QPDFObjectHandle::newUnicodeString(file.description));
    filespec.replaceKey("/AFRelationship", QPDFObjectHandle::newName(file.relationship));
    filespec.replaceKey("/Subtype", QPDFObjectHandle::newName(file.mime_name));
    filespec.replaceKey("/EF", embedded);
    return document.makeIndirectObject(filespec);
}

// Clears a true /Interpolate; the key stays, with false. Returns 1 when it changed something.
int clear_interpolate(QPDFObjectHandle dict)
{
    QPDFObjectHandle interpolate = dict.getKey("/Interpolate");
    if (!interpolate.isBool() || !interpolate.getBoolValue()) {
        return 0;
    }
    dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(false));
    return 1;
}

// PDF/A forbids interpolated images. Visits every image XObject of the document and its soft
// mask (inline images stay as they are) and returns how many flags it cleared.
int clear_image_interpolation(QPDF& document)
{
    int count = 0;
    for (QPDFObjectHandle object : document.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
            continue;
        }
        count += clear_interpolate(object.getDict());
        QPDFObjectHandle mask = object.getDict().getKey("/SMask");
        if (mask.isStream()) {
            count += clear_interpolate(mask.getDict());
        }
    }
    return count;
}

void log_interpolation_cleared(int count)
{
    qCInfo(lc_zugferd).noquote() << QStringLiteral("PDF/A: Interpolate bei %1 Bild(ern) deaktiviert.").arg(count);
}

std::string decoded(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_specialized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The page's content as one text. Parts of a content array meet at token boundaries only, so a
// line feed goes between two parts that would otherwise run into each other ("Q" + "q" must
// not become "Qq").
std::string page_content(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isStream()) {
        return decoded(contents);
    }
    std::string content;
    if (contents.isArray()) {
        for (QPDFObjectHandle part : contents.aitems()) {
            if (!part.isStream()) {
                throw std::runtime_error("Seiteninhalt ist kein Datenstrom");
            }
            if (!content.empty() && !std::strchr(" \t\r\n\f", content.back())) {
                content += '\n';
            }
            content += decoded(part);
        }
    }
    return content;
}

QPDFObjectHandle dictionary_entry(QPDFObjectHandle dict, const char* key)
{
    QPDFObjectHandle entry = dict.getKey(key);
    if (!entry.isDictionary()) {
        entry = QPDFObjectHandle::newDictionary();
        dict.replaceKey(key, entry);
    }
    return entry;
}

// The sRGB output intent, with the first existing profile of `icc_paths` when there is one.
// Changes the document only once the profile is read; throws when it cannot be read.
void set_output_intent(QPDF& document, const QStringList& icc_paths)
{
    std::optional<QByteArray> profile;
    for (const QString& path : icc_paths) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(
                QStringLiteral("ICC-Profil %1 nicht lesbar: %2").arg(path, file.errorString()).toStdString());
        }
        profile = file.readAll();
        qCDebug(lc_zugferd).noquote() << QStringLiteral("ICC-Profil verwendet: %1").arg(path);
        break;
    }

    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    if (profile) {
        // A copy of its own: the profile's bytes end here, the document is saved later.
        QPDFObjectHandle icc = QPDFObjectHandle::newStream(&document, to_std(*profile));
        icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        intent.replaceKey("/DestOutputProfile", icc);
    }
    document.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                                         document.makeIndirectObject(intent)}));
}

// What _embed_cii adds to the catalog, so that an invoice page whose attachment failed goes out
// as drawn, without a half-made attachment or metadata that announces one.
void remove_attachment(QPDF& document)
{
    QPDFObjectHandle root = document.getRoot();
    for (const char* key : {"/AF", "/Metadata", "/OutputIntents"}) {
        root.removeKey(key);
    }
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary()) {
        names.removeKey("/EmbeddedFiles");
        if (names.getKeys().empty()) {
            root.removeKey("/Names");
        }
    }
}

void warn_output_intent_failed(const std::exception& error)
{
    qCWarning(lc_zugferd).noquote() << QStringLiteral("OutputIntent fehlgeschlagen (nicht kritisch): %1")
                                           .arg(QString::fromUtf8(error.what()));
}

}  // namespace

ZUGFeRDGenerator::ZUGFeRDGenerator(QString briefpapier_path, PageSource page_source,
                                   QList<OfficeProgram> office_programs)
    : briefpapier_path_(std::move(briefpapier_path))
    , page_source_(page_source)
    , office_programs_(std::move(office_programs))
{
    _register_fonts();
}

QByteArray ZUGFeRDGenerator::generate(const Invoice& invoice, const std::optional<QString>& workbook_path,
                                      const std::optional<QString>& sheet_name, QStringList* hints) const
{
    QStringList page_hints;
    QByteArray pages;
    if (page_source_ != PageSource::OwnLayout) {
        const bool whole_workbook = !sheet_name || sheet_name->isEmpty();
        pages = _office_pages(invoice, workbook_path.value_or(QString()), whole_workbook ? std::nullopt : sheet_name,
                              page_hints);
    }
    if (hints) {
        *hints << page_hints;
    }
    // The own layout's pages, fonts, letterhead, attachment and metadata go into one document
    // that is written once.
    QPDF document;
    std::shared_ptr<QPDF> letterhead;
    if (pages.isEmpty()) {
        qCInfo(lc_zugferd).noquote() << QStringLiteral("Rechnungsseite: eigenes Layout");
        letterhead = _own_layout_pages(document, invoice);
        release_free_memory();
    }
    try {
        const DeflatedFile cii = deflated_cii(invoice);
        if (!pages.isEmpty()) {
            _open_pdf(document, pages, "Rechnungs-PDF");
        }
        _embed_cii(document, cii, facturx_conformance_level(invoice), invoice.supporting_documents);
        const QByteArray result = _save_pdf(document);
        qCInfo(lc_zugferd).noquote() << QStringLiteral("ZUGFeRD-Embedding erfolgreich (%1 Bytes).").arg(result.size());
        return result;
    } catch (const std::exception& error) {
        log_exception(lc_zugferd(), QStringLiteral("ZUGFeRD-Embedding fehlgeschlagen: %1").arg(what_of(error)), error);
        if (!pages.isEmpty()) {
            return pages;
        }
    }
    remove_attachment(document);
    try {
        return _save_pdf(document);
    } catch (const std::exception& error) {
        throw LayoutError(std::string("Die Rechnungsseite konnte nicht als PDF geschrieben werden: ") + error.what());
    }
}

std::optional<QByteArray> ZUGFeRDGenerator::_first_print(const QString& workbook_path,
                                                         const std::optional<QString>& sheet_name, QString& program,
                                                         QStringList& failures) const
{
    for (const OfficeProgram& office : office_programs_) {
        try {
            QByteArray pdf = office.print(workbook_path, sheet_name);
            program = office.name;
            return pdf;
        } catch (const std::exception& error) {
            qCWarning(lc_zugferd).noquote()
                << QStringLiteral("Druckbild mit %1 fehlgeschlagen: %2").arg(office.name, what_of(error));
            failures << QStringLiteral("%1: %2").arg(office.name, what_of(error));
        }
    }
    return std::nullopt;
}

QByteArray ZUGFeRDGenerator::_office_pages(const Invoice& invoice, const QString& workbook_path,
                                           const std::optional<QString>& sheet_name, QStringList& hints) const
{
    const bool required = page_source_ == PageSource::Workbook;
    if (workbook_path.isEmpty()) {
        if (required) {
            throw PageSourceError("Keine Arbeitsmappe für das Druckbild angegeben");
        }
        return {};
    }
    if (office_programs_.isEmpty()) {
        if (required) {
            throw PageSourceError(QStringLiteral("%1 – Microsoft Excel oder LibreOffice installieren oder unter "
                                                 "Einstellungen › Ausgabe › Rechnungsseite „eigenes Layout“ wählen.")
                                      .arg(QString::fromUtf8(NO_OFFICE_PROGRAM))
                                      .toStdString());
        }
        qCInfo(lc_zugferd).noquote() << QString::fromUtf8(NO_OFFICE_PROGRAM) + QStringLiteral(" – eigenes Layout");
        return {};
    }

    QString program;
    QStringList failures;
    const std::optional<QByteArray> print = _first_print(workbook_path, sheet_name, program, failures);
    if (!print) {
        const QString reasons = failures.join(QStringLiteral("; "));
        if (required) {
            throw PageSourceError(QStringLiteral("Druckbild der Arbeitsmappe nicht erstellt: %1").arg(reasons).toStdString());
        }
        hints << QStringLiteral("Druckbild der Arbeitsmappe nicht erstellt (%1)%2").arg(reasons, QString::fromUtf8(OWN_LAYOUT_USED));
        return {};
    }
    if (const std::optional<QString> obstacle = pdfa_obstacle(*print)) {
        const QString message = QStringLiteral("Druckbild der Arbeitsmappe nicht PDF/A-tauglich: %1").arg(*obstacle);
        if (required) {
            throw PageSourceError(message.toStdString());
        }
        qCWarning(lc_zugferd).noquote() << QStringLiteral("%1 (%2)").arg(message, program);
        hints << message + QString::fromUtf8(OWN_LAYOUT_USED);
        return {};
    }
    QByteArray pdf = _pdfa_clean_images(*print);
    qCInfo(lc_zugferd).noquote()
        << QStringLiteral("Rechnungsseite: Druckbild der Arbeitsmappe von %1 (%2)").arg(program, workbook_path);
    QProcessRunner runner;
    hints << PrintedPageCheck(runner).hints(pdf, invoice.invoice_number, _fmtn(monetary_totals(invoice).due_payable),
                                            invoice.currency);
    return pdf;
}

std::shared_ptr<QPDF> ZUGFeRDGenerator::_own_layout_pages(QPDF& document, const Invoice& invoice) const
{
    const QString& letterhead = briefpapier_path_;
    const bool with_letterhead = !letterhead.isEmpty() && QFileInfo::exists(letterhead);
    try {
        document.emptyPDF();
        _render_invoice(document, invoice, _register_fonts(), with_letterhead);
    } catch (const LayoutError&) {
        throw;
    } catch (const std::exception& error) {
        throw LayoutError(std::string("Die Rechnungsseite konnte nicht als PDF angelegt werden: ") + error.what());
    }
    if (!with_letterhead) {
        qCDebug(lc_zugferd).noquote() << QStringLiteral("Kein Briefpapier konfiguriert – ohne Overlay.");
        return nullptr;
    }
    try {
        std::shared_ptr<QPDF> source = _overlay_briefpapier(document, letterhead);
        qCInfo(lc_zugferd).noquote() << QStringLiteral("Briefpapier-Overlay angewendet: %1").arg(letterhead);
        return source;
    } catch (const std::exception& error) {
        qCWarning(lc_zugferd).noquote() << QStringLiteral("Briefpapier-Overlay fehlgeschlagen: %1").arg(what_of(error));
        return nullptr;
    }
}

QByteArray ZUGFeRDGenerator::_build_pdf(const Invoice& invoice) const
{
    return _render_invoice(invoice, _register_fonts(),
                           !briefpapier_path_.isEmpty() && QFileInfo::exists(briefpapier_path_));
}

QByteArray ZUGFeRDGenerator::_embed_cii(const QByteArray& pdf, const QByteArray& cii, const char* conformance_level)
{
    QPDF document;
    _open_pdf(document, pdf, "Rechnungs-PDF");
    _embed_cii(document, DeflatedFileWriter::whole(cii), conformance_level);
    return _save_pdf(document);
}

void ZUGFeRDGenerator::_embed_cii(QPDF& document, const DeflatedFile& cii, const char* conformance_level,
                                  const QList<SupportingDocument>& attachments)
{
    QPDFObjectHandle root = document.getRoot();

    // The name tree wants its names in order; the XML and each attached file by its own name.
    std::map<std::string, QPDFObjectHandle> files;
    files.emplace(FACTURX_FILE_NAME, file_specification(document, embedded_file_stream(document, cii, XML_MIME_NAME),
                                                        {FACTURX_FILE_NAME, "ZUGFeRD 2.x / Factur-X XML", "/Data",
                                                         XML_MIME_NAME}));
    for (const SupportingDocument& attachment : attachments) {
        if (attachment.filename.isEmpty()) {
            continue;
        }
        std::string name = attachment.filename.toStdString();
        for (int copy = 2; files.count(name) != 0; ++copy) {
            name = QStringLiteral("%1_%2").arg(copy).arg(attachment.filename).toStdString();
        }
        const std::string description = (attachment.description.isEmpty() ? attachment.id : attachment.description).toStdString();
        const std::string mime_name = "/" + attachment.mime_code.toStdString();
        QPDFObjectHandle stream =
            embedded_file_stream(document, DeflatedFileWriter::whole(attachment.content), mime_name);
        files.emplace(name, file_specification(document, stream, {name, description, "/Supplement", mime_name}));
    }
    std::vector<QPDFObjectHandle> names;
    std::vector<QPDFObjectHandle> associated;
    for (const auto& [name, filespec] : files) {
        names.push_back(QPDFObjectHandle::newUnicodeString(name));
        names.push_back(filespec);
        associated.push_back(filespec);
    }
    QPDFObjectHandle embedded_files = QPDFObjectHandle::newDictionary();
    embedded_files.replaceKey("/Names", QPDFObjectHandle::newArray(names));
    dictionary_entry(root, "/Names").replaceKey("/EmbeddedFiles", embedded_files);

    root.replaceKey("/AF", QPDFObjectHandle::newArray(associated));

    QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&document, facturx_xmp(conformance_level));
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", metadata);
    // The packet is the document's only metadata: the title, producer and dates that a page source
    // such as an office program's print keeps in its document information would contradict it.
    // An office program's print also carries a file identifier and (LibreOffice) a checksum that
    // are new with every print; qpdf would keep the identifier's first half. Without both, the same
    // invoice gives the same bytes again, and a re-run finds its file unchanged instead of saving
    // a second copy.
    document.getTrailer().removeKey("/Info");
    document.getTrailer().removeKey("/DocChecksum");
    document.getTrailer().removeKey("/ID");

    // Set in the same document, so that the PDF is read and written once, not twice.
    try {
        set_output_intent(document, ICC_PATHS);
    } catch (const std::exception& error) {
        warn_output_intent_failed(error);
    }
}

QByteArray ZUGFeRDGenerator::_add_output_intent(const QByteArray& pdf, const QStringList& icc_paths)
{
    try {
        QPDF document;
        _open_pdf(document, pdf, "Rechnungs-PDF");
        set_output_intent(document, icc_paths);
        return _save_pdf(document);
    } catch (const std::exception& error) {
        warn_output_intent_failed(error);
        return pdf;
    }
}

QByteArray ZUGFeRDGenerator::_pdfa_clean_images(const QByteArray& pdf)
{
    QPDF document;
    _open_pdf(document, pdf, "Druckbild der Arbeitsmappe");
    const int count = clear_image_interpolation(document);
    if (count == 0) {
        return pdf;
    }
    QByteArray result = _save_pdf(document);
    log_interpolation_cleared(count);
    return result;
}

QByteArray ZUGFeRDGenerator::_overlay_briefpapier(const QByteArray& pdf, const QString& path)
{
    QPDF document;
    _open_pdf(document, pdf, "Rechnungs-PDF");
    const std::shared_ptr<QPDF> letterhead = _overlay_briefpapier(document, path);
    return _save_pdf(document);
}

std::shared_ptr<QPDF> ZUGFeRDGenerator::_overlay_briefpapier(QPDF& document, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("Briefpapier %1 nicht lesbar: %2").arg(path, file.errorString()).toStdString());
    }
    // The letterhead's document owns its bytes: qpdf reads them lazily, up to the save.
    const QByteArray bytes = file.readAll();
    auto buffer = std::make_unique<Buffer>(static_cast<size_t>(bytes.size()));
    std::memcpy(buffer->getBuffer(), bytes.constData(), static_cast<size_t>(bytes.size()));
    auto letterhead = std::make_shared<QPDF>();
    letterhead->setSuppressWarnings(true);
    letterhead->processInputSource(std::make_shared<BufferInputSource>("Briefpapier", buffer.release(), true));
    std::vector<QPDFPageObjectHelper> letterhead_pages = QPDFPageDocumentHelper(*letterhead).getAllPages();
    if (letterhead_pages.empty()) {
        throw std::runtime_error("Das Briefpapier-PDF hat keine Seiten.");
    }
    const QPDFObjectHandle form = document.copyForeignObject(letterhead_pages.front().getFormXObjectForPage());

    QPDFPageDocumentHelper pages(document);
    // A page that takes its resources from the page tree would lose them once it gets its own.
    pages.pushInheritedAttributesToPage();
    for (QPDFPageObjectHelper& page : pages.getAllPages()) {
        QPDFObjectHandle page_object = page.getObjectHandle();
        QPDFObjectHandle resources = dictionary_entry(page_object, "/Resources");
        dictionary_entry(resources, "/XObject").replaceKey("/Briefpapier", form);
        page_object.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                                &document, BRIEFPAPIER_PREFIX + page_content(page_object)));
    }
    // A letterhead comes from an office program like the workbook's print and may smooth its logo.
    const int count = clear_image_interpolation(document);
    if (count > 0) {
        log_interpolation_cleared(count);
    }
    return letterhead;
}

}  // namespace tabulon
