#pragma once

#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "page_layout/qpdf_bytes.h"
#include "page_source/office_program.h"
#include "zugferd/deflated_file_writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tabulon {

// Produces the PDF that the user receives: the visible invoice (an office program's print of the
// workbook, else the own layout on the company's letterhead) as a PDF/A-3b with the CII XML
// attached as factur-x.xml.
class ZUGFeRDGenerator
{
public:
    // The ICC profile files tried for the sRGB output intent, first existing one wins.
    static inline const QStringList ICC_PATHS{
        QStringLiteral("C:\\Windows\\System32\\spool\\drivers\\color\\sRGB Color Space Profile.icm"),
        QStringLiteral("C:\\Windows\\System32\\spool\\drivers\\color\\sRGB.icc"),
        QStringLiteral("/System/Library/ColorSync/Profiles/sRGB Profile.icc"),
        QStringLiteral("/usr/share/color/icc/sRGB.icc"),
        QStringLiteral("/usr/share/color/icc/sRGB Color Space Profile.icm"),
    };

    // Chooses the layout fonts on first use in the process.
    // `briefpapier_path` is the letterhead PDF whose first page lies behind every page of the own
    // layout; empty means none. It belongs to this generator alone, so two conversions for two
    // companies on two threads never print on each other's letterhead. `page_source` says whether
    // the page is an office program's print, tried in the order of `office_programs`.
    explicit ZUGFeRDGenerator(QString briefpapier_path = {}, PageSource page_source = PageSource::Auto,
                              QList<OfficeProgram> office_programs = installed_office_programs());

    // The finished invoice PDF. With a workbook path and a page source other than the own layout,
    // the office programs' print of the workbook (or of the one sheet) is tried first; a print
    // that cannot become a PDF/A-3b page is not used. Under PageSource::Auto the own layout on
    // the letterhead stands in when there is no office program, no print or no usable print;
    // under PageSource::Workbook that is a PageSourceError with a German message. Then the CII
    // XML, the XMP packet and the output intent are added. Hints for the user (a print not used,
    // a print that does not show the invoice number or the amount due) are appended to `hints`.
    // Failures of the letterhead and the embedding are logged and degrade the result; apart from
    // PageSourceError only a failure to draw or write the own layout throws (LayoutError).
    QByteArray generate(const Invoice& invoice, const std::optional<QString>& workbook_path = std::nullopt,
                        const std::optional<QString>& sheet_name = std::nullopt, QStringList* hints = nullptr) const;

    // The own layout of `invoice` as a plain A4 PDF: every TrueType font embedded as a subset,
    // no transparency, no document information dictionary. Throws LayoutError when it cannot
    // be drawn.
    QByteArray _build_pdf(const Invoice& invoice) const;

    // Attaches `cii` as factur-x.xml (embedded file, file specification, /Names /EmbeddedFiles,
    // /AF), sets the XMP packet with `conformance_level` (the one the CII declares) as the
    // catalog's metadata, removes the document information dictionary, and sets the output intent
    // as `_add_output_intent` does, in the same pass (a failure there is logged and leaves the
    // intent out). Throws when the PDF cannot be read or written.
    static QByteArray _embed_cii(const QByteArray& pdf, const QByteArray& cii,
                                 const char* conformance_level = "EN 16931");
    // The same inside `document`, which its owner saves, with `cii` already compressed and the
    // supporting documents that carry a file attached beside it (relationship /Supplement).
    static void _embed_cii(QPDF& document, const DeflatedFile& cii, const char* conformance_level = "EN 16931",
                           const QList<SupportingDocument>& attachments = {});

    // Sets the sRGB output intent, with the first existing profile of `icc_paths` when there is
    // one. Never throws: on failure it logs a warning and returns `pdf` unchanged.
    static QByteArray _add_output_intent(const QByteArray& pdf, const QStringList& icc_paths = ICC_PATHS);

    // Switches /Interpolate off on every image XObject and its soft mask (inline images stay as
    // they are). Returns `pdf` itself when nothing was interpolated. Throws when the PDF cannot
    // be read or written.
    static QByteArray _pdfa_clean_images(const QByteArray& pdf);

    // Lays page 1 of the letterhead PDF at `path` behind every page of `pdf`, as one shared
    // form XObject /Briefpapier, with /Interpolate switched off on its images as
    // `_pdfa_clean_images` does. Throws on every failure (unreadable or page-less letterhead,
    // unreadable invoice PDF).
    static QByteArray _overlay_briefpapier(const QByteArray& pdf, const QString& path);
    // The same inside `document`, which its owner saves. qpdf copies the letterhead's streams
    // only when `document` is written, so the letterhead returned must live until then.
    [[nodiscard]] static std::shared_ptr<QPDF> _overlay_briefpapier(QPDF& document, const QString& path);

private:
    // An office program's print that can become the page, or an empty array for the own layout.
    QByteArray _office_pages(const Invoice& invoice, const QString& workbook_path,
                             const std::optional<QString>& sheet_name, QStringList& hints) const;
    // The first print an office program delivers; records the failures of those before it.
    std::optional<QByteArray> _first_print(const QString& workbook_path, const std::optional<QString>& sheet_name,
                                           QString& program, QStringList& failures) const;
    // The own layout, on the letterhead when there is one, as the pages of `document`; returns
    // the letterhead's document (or null), which must live until `document` is written.
    std::shared_ptr<QPDF> _own_layout_pages(QPDF& document, const Invoice& invoice) const;

    QString briefpapier_path_;
    PageSource page_source_;
    QList<OfficeProgram> office_programs_;
};

}  // namespace tabulon
