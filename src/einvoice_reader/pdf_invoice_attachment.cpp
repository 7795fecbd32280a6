/*
 * Finds the invoice XML embedded in a PDF using qpdf. extract opens the bytes and walks the
 * embedded files, choosing the one whose name matches INVOICE_FILE_NAMES (case-insensitive) with
 * the lowest index. It decodes that file's stream through LimitedBuffer into found.xml, and lists
 * every other embedded file in other_files. A qpdf failure, no matching attachment, an undecodable
 * one or one larger than XmlTree::MAX_BYTES each ends in an EInvoiceError naming the source.
 */
#include "einvoice_reader/pdf_invoice_attachment.h"

#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/xml_tree.h"
#include "page_layout/qpdf_bytes.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>

#include <exception>

namespace tabulon {

namespace {

// Thrown by LimitedBuffer through qpdf's frames; not an std::exception, so qpdf passes it on.
struct AttachmentTooLarge {
};

// Collects a stream's decoded bytes and stops once they pass the limit, so that a small
// compressed stream cannot unfold into gigabytes.
class LimitedBuffer : public Pipeline
{
public:
    // No next pipeline: this buffer is the end of the chain, and it writes into the caller's
    // array, which must outlive it.
    explicit LimitedBuffer(QByteArray& target) : Pipeline("invoice attachment", nullptr), target_(target) {}
    void write(unsigned char const* data, size_t len) override
    {
        // Checked before appending, so the target never exceeds MAX_BYTES; the sum is taken in
        // size_t.
        if (static_cast<std::size_t>(target_.size()) + len > static_cast<std::size_t>(XmlTree::MAX_BYTES)) {
            throw AttachmentTooLarge{};
        }
        target_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    }
    // Nothing to flush, since each write appends at once.
    void finish() override {}

private:
    QByteArray& target_;
};

}  // namespace

// The order is the rank: when a PDF carries several of these, the earlier name wins.
const QStringList PdfInvoiceAttachment::INVOICE_FILE_NAMES{
    QStringLiteral("factur-x.xml"), QStringLiteral("zugferd-invoice.xml"), QStringLiteral("xrechnung.xml"),
};

PdfInvoiceAttachment PdfInvoiceAttachment::extract(const QByteArray& pdf, const QString& source)
{
    PdfInvoiceAttachment found;
    QString embedded_name;
    try {
        QPDF document;
        // Keeps qpdf from printing warnings about slightly malformed PDFs.
        document.setSuppressWarnings(true);
        _open_pdf(document, pdf, "received invoice");
        QPDFEmbeddedFileDocumentHelper files(document);
        QPDFObjectHandle chosen;
        // Starting at the list size lets any recognised name beat "nothing chosen yet".
        int chosen_rank = static_cast<int>(INVOICE_FILE_NAMES.size());
        for (const auto& [key, filespec] : files.getEmbeddedFiles()) {
            const QString name = QString::fromStdString(filespec->getFilename());
            int taken = -1;
            for (qsizetype i = 0; i < INVOICE_FILE_NAMES.size() && taken < 0; ++i) {
                if (name.compare(INVOICE_FILE_NAMES.at(i), Qt::CaseInsensitive) == 0) {
                    taken = static_cast<int>(i);
                }
            }
            // Only a strictly better rank replaces the choice, so of two equal names the first
            // stays; zugferd-invoice.xml followed by factur-x.xml ends with factur-x.xml chosen.
            if (taken >= 0 && taken < chosen_rank) {
                // The previously chosen file is demoted to the list of other attachments.
                if (!embedded_name.isEmpty()) {
                    found.other_files << embedded_name;
                }
                chosen = filespec->getEmbeddedFileStream();
                chosen_rank = taken;
                embedded_name = name;
            } else {
                found.other_files << name;
            }
        }
        if (embedded_name.isEmpty()) {
            throw EInvoiceError(QStringLiteral("Diese PDF enthält keine E-Rechnung: „%1“ trägt keine eingebettete "
                                               "Rechnungsdatei (%2).")
                                    .arg(source, INVOICE_FILE_NAMES.join(QStringLiteral(", "))));
        }
        // A file spec whose embedded file is not a stream cannot be decoded.
        if (!chosen.isStream()) {
            throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die eingebettete Datei „%2“ ist beschädigt.")
                                    .arg(source, embedded_name));
        }
        LimitedBuffer buffer(found.xml);
        bool filtered = false;
        // Decodes the generally supported filters so found.xml gets plain XML; a false return
        // means the data could not be decoded.
        if (!chosen.pipeStreamData(&buffer, &filtered, 0, qpdf_dl_generalized, true, false)) {
            throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die eingebettete Datei „%2“ ist beschädigt "
                                               "und lässt sich nicht entpacken.")
                                    .arg(source, embedded_name));
        }
    } catch (const AttachmentTooLarge&) {
        // embedded_name is already set here, because the oversize can only arise while decoding
        // the chosen file.
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die eingebettete Datei „%2“ ist größer als %3 MB, "
                                           "größer als jede Rechnung.")
                                .arg(source, embedded_name)
                                .arg(XmlTree::MAX_BYTES / (1024 * 1024)));
    } catch (const EInvoiceError&) {
        // Errors raised above pass unchanged instead of being rewrapped as a damaged PDF.
        throw;
    } catch (const std::exception& error) {
        // Any other exception, such as qpdf failing to parse the bytes, becomes a damaged-PDF
        // message carrying qpdf's own text.
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: die PDF ist beschädigt (%2).")
                                .arg(source, QString::fromLocal8Bit(error.what())));
    }
    // The attachment name is set only once extraction has succeeded.
    found.name = embedded_name;
    return found;
}

}  // namespace tabulon
