/*
 * Turns a received file or byte array into a ReceivedInvoice. read_file checks that the file
 * exists and is not too large, then reads at most one byte past the limit. read_bytes tells PDF
 * from XML by looking for the PDF header in the first kilobyte and pulls the embedded XML out of a
 * PDF through PdfInvoiceAttachment. _read_xml then hands the tree to UblReader or CiiReader by the
 * root element's namespace and local name. Every refusal is an EInvoiceError with a German
 * message, and every result carries the untouched input bytes and the file name.
 */
#include "einvoice_reader/einvoice_reader.h"

#include "einvoice_reader/cii_reader.h"
#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/pdf_invoice_attachment.h"
#include "einvoice_reader/ubl_reader.h"
#include "einvoice_reader/xml_tree.h"

#include <QFile>
#include <QFileInfo>

namespace tabulon {

namespace {

// Root namespaces that, together with the root element's local name, decide which reader parses
// the tree.
constexpr char UBL_INVOICE[] = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr char UBL_CREDIT_NOTE[] = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr char CII[] = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";

}  // namespace

ReceivedInvoice EInvoiceReader::read_file(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.isFile()) {
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die Datei gibt es nicht.").arg(path));
    }
    // The size comes from the file's metadata, so an oversized file is refused without reading it;
    // the message shows whole megabytes, e.g. a 200 MB file reports 200 against a limit of 128.
    if (info.size() > MAX_FILE_BYTES) {
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die Datei ist mit %2 MB zu groß für eine "
                                           "E-Rechnung (höchstens %3 MB).")
                                .arg(name)
                                .arg(info.size() / (1024 * 1024))
                                .arg(MAX_FILE_BYTES / (1024 * 1024)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInvoiceError(QStringLiteral("„%1“ lässt sich nicht öffnen: %2").arg(path, file.errorString()));
    }
    // Reading MAX_FILE_BYTES + 1 bytes lets read_bytes notice a file that grew past the limit
    // after the metadata check: the one extra byte makes its size test fail.
    return read_bytes(file.read(MAX_FILE_BYTES + 1), name);
}

ReceivedInvoice EInvoiceReader::read_bytes(const QByteArray& bytes, const QString& name)
{
    // The same limit applies to bytes handed in directly, which never went through read_file.
    if (bytes.size() > MAX_FILE_BYTES) {
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die Datei ist zu groß für eine E-Rechnung.").arg(name));
    }
    ReceivedInvoice received;
    // A PDF may have bytes before its header; readers look in the first kilobyte.
    if (bytes.left(1024).contains("%PDF-")) {
        const PdfInvoiceAttachment attachment = PdfInvoiceAttachment::extract(bytes, name);
        // Reader messages then name both files, e.g. "Rechnung.pdf › factur-x.xml".
        received = _read_xml(attachment.xml, QStringLiteral("%1 › %2").arg(name, attachment.name));
        // Wraps the syntax the XML reader reported, so the user sees it came from a PDF and which
        // attachment.
        received.syntax = QStringLiteral("%1 in PDF (%2)").arg(received.syntax, attachment.name);
        received.attachments << attachment.other_files;
    } else {
        received = _read_xml(bytes, name);
    }
    // For a PDF this is the whole PDF, not the extracted XML, so the original file is what gets
    // kept.
    received.original = bytes;
    received.file_name = name;
    return received;
}

ReceivedInvoice EInvoiceReader::_read_xml(const QByteArray& xml, const QString& name)
{
    XmlTree tree(xml, name);
    const QString space = tree.root_namespace();
    // Namespace and root name must both match: a CreditNote root in the Invoice namespace falls
    // through to the final error.
    if ((space == QLatin1String(UBL_INVOICE) && tree.root_name() == u"Invoice")
        || (space == QLatin1String(UBL_CREDIT_NOTE) && tree.root_name() == u"CreditNote")) {
        return UblReader::read(tree);
    }
    if (space == QLatin1String(CII) && tree.root_name() == u"CrossIndustryInvoice") {
        return CiiReader::read(tree);
    }
    // Checked by local name only, whatever the namespace, so ZUGFeRD 1.0 files get their own
    // explanation instead of the generic one.
    if (tree.root_name() == u"CrossIndustryDocument") {
        throw EInvoiceError(QStringLiteral("„%1“ ist eine Rechnung im Format ZUGFeRD 1.0, das vor EN 16931 galt; "
                                           "Tabulon liest ZUGFeRD ab Version 2 und XRechnung.")
                                .arg(name));
    }
    throw EInvoiceError(QStringLiteral("„%1“ ist keine E-Rechnung: das XML beginnt mit „%2“ statt mit einer "
                                       "UBL-Rechnung, UBL-Gutschrift oder CII-Rechnung.")
                            .arg(name, tree.root_name()));
}

}  // namespace tabulon
