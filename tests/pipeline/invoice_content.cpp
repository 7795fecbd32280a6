/*
 * Builds a small invoice workbook from an InvoiceSheet, reads it back with ExcelReader and turns
 * the result into a UBL file and a ZUGFeRD PDF, so tests can inspect every output of one
 * conversion. convert_sheet drives the whole path: it extends the fixed-cell mapping with the
 * sheet's tax category, notes and fixed document type, has write_workbook put each field the sheet
 * sets into the cell that mapping names, then runs both generators. It also pulls the CII back out
 * of the PDF with qpdf and takes the page text with PdfProbe. keep_files writes the three outputs
 * to disk. The cells in MAPPING and the cells written in write_workbook must stay in step.
 */
#include "invoice_content.h"

#include "excel_reader/excel_reader.h"
#include "xrechnung/xrechnung_generator.h"
#include "zugferd/zugferd_generator.h"

#include "pdf_probe.h"
#include "xlsx_builder.h"

#include <QFile>
#include <QRegularExpression>

// qpdf reads this macro to choose its PointerHolder compatibility level, so it has to be defined
// before any qpdf header is included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include <stdexcept>

namespace tabulon::test {

namespace {

// Header fields sit in rows 1 to 29 and lines start at row 30 in columns A to K. The text ends
// with a newline after the line_items block because convert_sheet appends further top-level keys
// directly after it.
const char* const MAPPING = R"(
mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: B1
  invoice_date: B2
  due_date: C2
  buyer_name: B3
  buyer_street: B4
  buyer_postcode_city: B5
  buyer_email: B6
  buyer_tax_id: B7
  buyer_country: B8
  vat_rate: B9
  vat_amount: C9
  allowance_percent: B10
  allowance_amount: B11
  allowance_reason: B12
  charge_amount: B13
  charge_reason: B14
  charge_vat_rate: B15
  prepaid_amount: B16
  leitweg_id: B17
  document_type: B18
  preceding_invoice_number: B19
  preceding_invoice_date: C19
  period_start: B20
  period_end: C20
  note: B21
  note_subject_code: C21
  contract_reference: B22
  project_reference: B23
  buyer_accounting_reference: B24
  payment_terms: B25
  skonto_days: B26
  skonto_percent: C26
  buyer_id: B27
  buyer_identifier: C27
  buyer_identifier_scheme: D27
  payee_name: B28
  payee_id: C28
  payee_company_id: D28
  payment_means_code: B29
  mandate_reference: C29
  debited_account: D29
  card_number: E29
  card_holder: F29
line_items:
  start_row: 30
  columns:
    position: A
    description: B
    quantity: C
    unit: D
    unit_price: E
    line_total: F
    vat_rate: G
    vat_category: H
    allowance_percent: I
    period_start: J
    period_end: K
)";

// Fixed seller data with switches taken from the sheet. The VAT id is set only when seller_vat_id
// holds, and bank data only when seller_iban holds. An empty tax number or creditor id in the
// sheet becomes an empty QString, and seller_accounts are added on top of the IBAN.
SellerConfig seller(const InvoiceSheet& sheet)
{
    SellerConfig config;
    config.name = QStringLiteral("Müller Werkstätten GmbH");
    config.street = QStringLiteral("Hauptstraße 5");
    config.postcode = QStringLiteral("10115");
    config.city = QStringLiteral("Berlin");
    config.tax_id = sheet.seller_vat_id ? QStringLiteral("DE123456789") : QString();
    config.tax_number = QString::fromUtf8(sheet.seller_tax_number);
    config.company_id = QStringLiteral("HRB 12345");
    config.contact_name = QStringLiteral("Erika Muster");
    config.contact_email = QStringLiteral("rechnung@mueller-werkstaetten.de");
    config.contact_phone = QStringLiteral("+49 30 1234567");
    if (sheet.seller_iban) {
        config.iban = QStringLiteral("DE02120300000000202051");
        config.bic = QStringLiteral("BYLADEM1001");
        config.bank_name = QStringLiteral("Testbank");
    }
    config.accounts = QList<PaymentAccount>(sheet.seller_accounts.begin(), sheet.seller_accounts.end());
    config.creditor_id = QString::fromUtf8(sheet.seller_creditor_id);
    return config;
}

// An absent value leaves the cell empty, so the reader sees no value at all; a present 0, such as
// header_rate in the non-taxable case, is written as the number 0.
void optional_number(XlsxBuilder& book, const char* a1, const std::optional<double>& value)
{
    if (value) {
        book.number(a1, *value);
    }
}

// `value` must not be null, because it is dereferenced. An empty C string means the cell stays
// empty.
void optional_text(XlsxBuilder& book, const char* a1, const char* value)
{
    if (*value != '\0') {
        book.text(a1, value);
    }
}

QString write_workbook(const InvoiceSheet& sheet, const QString& folder)
{
    // The workbook always has the same name, so each call needs its own folder, or one conversion
    // overwrites the other.
    const QString path = folder + QStringLiteral("/rechnung.xlsx");
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("B1", "RE-2025-0100")
        .date("B2", QDate(2025, 3, 14))
        .text("B3", "Stadtverwaltung Köln")
        .text("B4", "Domplatz 1")
        .text("B5", "50667 Köln")
        .text("B6", "einkauf@koeln.example");
    // C2 is written only when due_date is set, which lets a case test an invoice with no due date.
    if (sheet.due_date) {
        book.date("C2", QDate(2025, 4, 13));
    }
    optional_text(book, "B7", sheet.buyer_tax_id);
    optional_text(book, "B8", sheet.buyer_country);
    optional_number(book, "B9", sheet.header_rate);
    optional_number(book, "C9", sheet.vat_amount);
    optional_number(book, "B10", sheet.allowance_percent);
    optional_number(book, "B11", sheet.allowance_amount);
    optional_text(book, "B12", sheet.allowance_reason);
    optional_number(book, "B13", sheet.charge_amount);
    optional_text(book, "B14", sheet.charge_reason);
    optional_number(book, "B15", sheet.charge_rate);
    optional_number(book, "B16", sheet.prepaid);
    optional_text(book, "B17", sheet.leitweg_id);
    optional_text(book, "B18", sheet.document_type);
    optional_text(book, "B19", sheet.preceding_invoice_number);
    if (sheet.preceding_invoice_date) {
        book.date("C19", *sheet.preceding_invoice_date);
    }
    if (sheet.period_start) {
        book.date("B20", *sheet.period_start);
    }
    if (sheet.period_end) {
        book.date("C20", *sheet.period_end);
    }
    optional_text(book, "B21", sheet.note);
    optional_text(book, "C21", sheet.note_subject_code);
    optional_text(book, "B22", sheet.contract);
    optional_text(book, "B23", sheet.project);
    optional_text(book, "B24", sheet.accounting_reference);
    optional_text(book, "B25", sheet.payment_terms);
    optional_number(book, "B26", sheet.skonto_days);
    optional_number(book, "C26", sheet.skonto_percent);
    optional_text(book, "B27", sheet.buyer_id);
    optional_text(book, "C27", sheet.buyer_identifier);
    optional_text(book, "D27", sheet.buyer_identifier_scheme);
    optional_text(book, "B28", sheet.payee_name);
    optional_text(book, "C28", sheet.payee_id);
    optional_text(book, "D28", sheet.payee_company_id);
    optional_text(book, "B29", sheet.payment_means_code);
    optional_text(book, "C29", sheet.mandate_reference);
    optional_text(book, "D29", sheet.debited_account);
    optional_text(book, "E29", sheet.card_number);
    optional_text(book, "F29", sheet.card_holder);
    // Must equal line_items.start_row in MAPPING. Column F (line_total) is mapped but never
    // written, so every line-total cell stays empty.
    int row = 30;
    for (const SheetLine& line : sheet.lines) {
        const auto cell = [row](char column) { return QStringLiteral("%1%2").arg(column).arg(row).toStdString(); };
        // With no position given, the line number is written as a number counted from 1; for
        // example, the line in row 31 gets 2. Otherwise the position is written as text, so "1.1"
        // stays text and is not read as a decimal.
        if (*line.position == '\0') {
            book.number(cell('A').c_str(), row - 29);
        } else {
            book.text(cell('A').c_str(), line.position);
        }
        book.text(cell('B').c_str(), line.description);
        book.number(cell('C').c_str(), line.quantity);
        optional_text(book, cell('D').c_str(), line.unit);
        book.number(cell('E').c_str(), line.price);
        optional_number(book, cell('G').c_str(), line.rate);
        optional_text(book, cell('H').c_str(), line.category);
        optional_number(book, cell('I').c_str(), line.allowance_percent);
        if (line.period_start) {
            book.date(cell('J').c_str(), *line.period_start);
        }
        if (line.period_end) {
            book.date(cell('K').c_str(), *line.period_end);
        }
        ++row;
    }
    return book.save();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Throws when the file cannot be opened, or when fewer bytes are written than given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace

QByteArray embedded_cii(const QByteArray& pdf)
{
    QPDF document;
    // The PDF is parsed from memory; "invoice" is only the description qpdf uses in its messages.
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFEmbeddedFileDocumentHelper attachments(document);
    const auto file = attachments.getEmbeddedFile("factur-x.xml");
    // Throws rather than returning an empty array, so a PDF without the attachment fails the test
    // loudly instead of comparing as empty XML.
    if (!file) {
        throw std::runtime_error("the PDF carries no factur-x.xml");
    }
    const std::shared_ptr<Buffer> bytes = file->getEmbeddedFileStream().getStreamData();
    return QByteArray(reinterpret_cast<const char*>(bytes->getBuffer()), static_cast<qsizetype>(bytes->getSize()));
}

ConvertedInvoice convert_sheet(const InvoiceSheet& sheet, const QString& folder)
{
    // The tax category is always appended, with "S" by default. mapping_notes is added verbatim,
    // so it must be a complete top-level YAML block that ends in a newline.
    std::string mapping = MAPPING;
    mapping += "tax:\n  category: ";
    mapping += sheet.tax_category;
    mapping += '\n';
    mapping += sheet.mapping_notes;
    if (*sheet.mapping_document_type != '\0') {
        // Single quotes keep a numeric code such as 389 a YAML string.
        mapping += std::string("document_type: '") + sheet.mapping_document_type + "'\n";
    }
    const ExcelReader reader(ExcelMapping::from_yaml(YAML::Load(mapping)), seller(sheet));

    ConvertedInvoice converted;
    converted.invoice = reader.read(write_workbook(sheet, folder));
    converted.ubl = XRechnungGenerator().generate(converted.invoice);
    const ZUGFeRDGenerator pdf_stage(QString(), PageSource::OwnLayout);
    converted.pdf = pdf_stage.generate(converted.invoice);
    // The CII checks look at the XML the PDF carries, not at a separate generator run.
    converted.cii = embedded_cii(converted.pdf);
    converted.page_text = PdfProbe(converted.pdf).text();
    return converted;
}

void keep_files(const ConvertedInvoice& converted, const QDir& folder, const QString& name)
{
    // Each run of characters outside ASCII letters and digits becomes a single underscore;
    // "Bäckerei 7 und 19 %" becomes "B_ckerei_7_und_19_". Two case names that differ only in such
    // characters therefore overwrite each other's files.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    const QString base = folder.filePath(QString(name).replace(unsafe, QStringLiteral("_")));
    // Creates the folder itself when it is missing; an existing folder is left as it is.
    folder.mkpath(QStringLiteral("."));
    write_file(base + QStringLiteral(".ubl.xml"), converted.ubl);
    write_file(base + QStringLiteral(".cii.xml"), converted.cii);
    write_file(base + QStringLiteral(".pdf"), converted.pdf);
}

}  // namespace tabulon::test
