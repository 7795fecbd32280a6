#pragma once

#include "invoice_parser/invoice.h"

#include "xml_query.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <optional>
#include <vector>

namespace tabulon::test {

// One line of the test workbook; a rate or discount left out is not written into its cell.
struct SheetLine {
    const char* description;
    double quantity;
    double price;
    const char* unit;
    std::optional<double> rate;
    const char* category;
    std::optional<double> allowance_percent = std::nullopt;
    // Empty: the line's number, counted from 1.
    const char* position = "";
    std::optional<QDate> period_start = std::nullopt;
    std::optional<QDate> period_end = std::nullopt;
};

// What the test workbook holds besides the fixed buyer and invoice data. Every header field and
// line column is mapped; cells left empty here stay empty in the workbook.
struct InvoiceSheet {
    std::vector<SheetLine> lines;
    const char* tax_category = "S";
    std::optional<double> header_rate;
    // The VAT total as the workbook states it.
    std::optional<double> vat_amount;
    std::optional<double> allowance_percent;
    std::optional<double> allowance_amount;
    const char* allowance_reason = "";
    std::optional<double> charge_amount;
    const char* charge_reason = "";
    std::optional<double> charge_rate;
    std::optional<double> prepaid;
    const char* buyer_tax_id = "";
    const char* buyer_country = "";
    const char* leitweg_id = "";
    // A cell value for `document_type`, and the mapping's fixed `document_type`.
    const char* document_type = "";
    const char* mapping_document_type = "";
    const char* preceding_invoice_number = "";
    std::optional<QDate> preceding_invoice_date;
    // The seller: with or without a VAT id, with or without a tax number.
    bool seller_vat_id = true;
    const char* seller_tax_number = "";
    std::optional<QDate> period_start;
    std::optional<QDate> period_end;
    const char* note = "";
    const char* note_subject_code = "";
    // YAML lines of the mapping's fixed `notes`, e.g. "- {text: ..., subject_code: TXD}".
    const char* mapping_notes = "";
    const char* contract = "";
    const char* project = "";
    const char* accounting_reference = "";
    const char* payment_terms = "";
    std::optional<double> skonto_days;
    std::optional<double> skonto_percent;
    bool due_date = true;
    const char* buyer_id = "";
    const char* buyer_identifier = "";
    const char* buyer_identifier_scheme = "";
    const char* payee_name = "";
    const char* payee_id = "";
    const char* payee_company_id = "";
    // Payment: the workbook's cells, and the seller's configuration.
    const char* payment_means_code = "";
    const char* mandate_reference = "";
    const char* debited_account = "";
    const char* card_number = "";
    const char* card_holder = "";
    bool seller_iban = true;
    std::vector<PaymentAccount> seller_accounts;
    const char* seller_creditor_id = "";
};

// The invoice read from the workbook and what was made of it.
struct ConvertedInvoice {
    Invoice invoice;
    QByteArray ubl;
    QByteArray pdf;
    QByteArray cii;  // as embedded in the PDF
    QString page_text;
};

// Writes the workbook into `folder`, reads it with a fixed-cell mapping and a complete seller,
// and builds the UBL, the ZUGFeRD PDF on the own layout and its text.
ConvertedInvoice convert_sheet(const InvoiceSheet& sheet, const QString& folder);

// The factur-x.xml a PDF carries.
QByteArray embedded_cii(const QByteArray& pdf);

// Saves the UBL, the PDF and the CII under `name` (cleaned for a file name) in `folder`.
void keep_files(const ConvertedInvoice& converted, const QDir& folder, const QString& name);

}  // namespace tabulon::test
