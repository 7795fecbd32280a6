/*
 * Drives one invoice read. It asks for a temporary copy in which Excel has recalculated the
 * formulas, opens that copy or else the original, picks the sheet and hands it to the reader for
 * the mapping's mode. After the mode reader, the steps shared by all modes run in a fixed order:
 * the document type is applied, placeholders are noted, the mapping's notes are put in front and
 * its attachments are loaded. A DecimalError from any of these steps becomes an ExcelReadError
 * naming the file. The scope guard removes the copy on return and on every exception.
 */
#include "excel_reader/excel_reader.h"

#include "excel_reader/document_type.h"
#include "excel_reader/excel_read_error.h"
#include "excel_reader/fixed_cells.h"
#include "excel_reader/keyword_scan.h"
#include "excel_reader/named_ranges.h"
#include "excel_reader/placeholder_notes.h"
#include "platform/logging.h"
#include "workbook/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace tabulon {

namespace {

// An empty name, or a name the workbook does not have, falls back to the active sheet, so a
// mapping sheet name that matches no sheet is not an error.
const Worksheet& choose_sheet(const Workbook& workbook, const QString& name)
{
    const Worksheet* named = name.isEmpty() ? nullptr : workbook.sheet_by_name(name);
    return named ? *named : workbook.active_sheet();
}

}  // namespace

ExcelReader::ExcelReader(ExcelMapping mapping, SellerConfig seller, ExcelAutomationFactory automation)
    : mapping_(std::move(mapping)), seller_(std::move(seller)), automation_(std::move(automation))
{
}

Invoice ExcelReader::read(const QString& workbook_path, const std::optional<QString>& sheet_override) const
{
    const std::optional<QString> copy = _precalculate_excel(workbook_path, automation_);
    // Declared before the workbook, so the file is closed by the time the copy is removed.
    const auto remove_copy = qScopeGuard([&copy] {
        if (copy) {
            QFile::remove(*copy);
        }
    });
    const Workbook workbook(copy.value_or(workbook_path));
    // A sheet the caller names must exist: reading another one would convert the wrong invoice.
    if (sheet_override && !sheet_override->isEmpty() && !workbook.sheet_by_name(*sheet_override)) {
        throw ExcelReadError(QStringLiteral("Die Arbeitsmappe „%1“ hat kein Blatt „%2“ (vorhanden: %3).")
                                 .arg(QFileInfo(workbook_path).fileName(), *sheet_override,
                                      workbook.sheet_names().join(QStringLiteral(", "))));
    }
    // An empty override counts as none. With override "" and mapping sheet "Rechnung", "Rechnung"
    // is read; with override "Blatt2", "Blatt2" wins. The override was already checked above, so
    // only the mapping's name can miss and fall back.
    const QString sheet_name = sheet_override.value_or(QString()).isEmpty() ? mapping_.sheet.value_or(QString())
                                                                               : *sheet_override;
    const Worksheet& sheet = choose_sheet(workbook, sheet_name);
    qCInfo(lc_excel_reader).noquote()
        << QStringLiteral("Lese Excel: %1  (Blatt: %2)").arg(QFileInfo(workbook_path).fileName(), sheet.name());

    try {
        Invoice invoice;
        switch (mapping_.mode) {
        // Named ranges get the whole workbook, because the names may point into any sheet; the
        // other two modes see only the chosen sheet.
        case MappingMode::NamedRanges: invoice = _read_by_named_ranges(workbook, mapping_, seller_); break;
        case MappingMode::KeywordScan: invoice = _read_by_keywords(sheet, seller_, mapping_.tax); break;
        case MappingMode::FixedCells: invoice = _read_fixed_cells(sheet, mapping_, seller_); break;
        }
        _apply_document_type(invoice, mapping_.document_type);
        _note_placeholders(invoice);
        // The mapping's fixed notes go before the notes read from the cells.
        invoice.notes = mapping_.notes + invoice.notes;
        for (const AttachmentEntry& attachment : mapping_.attachments) {
            invoice.supporting_documents.append(load_attachment(attachment));
        }
        // Named ranges say themselves where the invoice stands.
        if (invoice.source_sheet.isEmpty()) {
            invoice.source_sheet = sheet.name();
        }
        return invoice;
    } catch (const DecimalError& error) {
        throw ExcelReadError(
            QStringLiteral("Die Beträge in „%1“ sind zu groß zum Rechnen (%2).")
                .arg(QFileInfo(workbook_path).fileName(), QString::fromUtf8(error.what())));
    }
}

}  // namespace tabulon
