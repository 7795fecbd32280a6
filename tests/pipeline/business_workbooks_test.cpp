// Invoices as small businesses write them, with the EN 16931 terms beyond the basics: a
// deliver-to block and two attachments, items with GTINs and attributes, a seller from abroad
// with its tax representative. Each is a real workbook with its company files, converted to both
// XMLs and the ZUGFeRD PDF and read back. With TABULON_TEST_OUTPUT_DIR set, the files are kept
// there for the official checkers and a look at the page.

#include "company_files.h"
#include "invoice_content.h"
#include "pdf_probe.h"
#include "read_back.h"
#include "xlsx_builder.h"
#include "xml_query.h"

#include "einvoice_reader/einvoice_reader.h"
#include "excel_reader/excel_reader.h"
#include "xrechnung/xrechnung_generator.h"
#include "zugferd/zugferd_generator.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// Holds everything one conversion yields: the invoice as read from the workbook, the UBL bytes,
// the PDF bytes and the PDF's extracted text. The text is collapsed with simplified(), so the page
// checks can match phrases across line breaks and runs of spaces.
struct Converted {
    Invoice invoice;
    QByteArray ubl;
    QByteArray pdf;
    QString page;
};

// Parent folders are created first, because attachments go into a subfolder of the company folder.
// ASSERT_TRUE is allowed here only because the function returns void; a failed open returns from
// this helper and marks the test failed, while the caller carries on.
void write_text_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads the workbook with the company's files, writes both files and keeps them when asked.
Converted convert(const CompanyFiles& company, const QString& workbook, const QString& name)
{
    // Config and mapping are read back from the paths CompanyFiles wrote, and the seller from the
    // config is handed to the reader, so the workbook itself supplies only buyer, references and
    // lines.
    const CompanyConfig config = CompanyConfig::load(company.config_path());
    const Invoice invoice = ExcelReader(ExcelMapping::load(company.mapping_path()), config.seller).read(workbook);
    Converted converted;
    converted.invoice = invoice;
    // Both outputs are generated from the same Invoice value, so any difference in what they read
    // back points to a generator or to the reader.
    converted.ubl = XRechnungGenerator().generate(invoice);
    // The PDF stage uses PageSource::OwnLayout, and the page checks in the tests search the text
    // of that page.
    const ZUGFeRDGenerator pdf_stage(QString(), PageSource::OwnLayout);
    converted.pdf = pdf_stage.generate(invoice);
    converted.page = PdfProbe(converted.pdf).text().simplified();
    // Files are kept only when the variable is set and non-empty, named after name. The extracted
    // page text is not written.
    if (const QString keep = qEnvironmentVariable("TABULON_TEST_OUTPUT_DIR"); !keep.isEmpty()) {
        write_text_file(QDir(keep).filePath(name + QStringLiteral(".ubl.xml")), converted.ubl);
        write_text_file(QDir(keep).filePath(name + QStringLiteral(".pdf")), converted.pdf);
    }
    return converted;
}

// Both files read back into the invoice they were written from, with nothing left out.
void expect_reads_back(const Converted& converted)
{
    // Each output is read by the same EInvoiceReader. The UBL is compared as Ubl and the PDF,
    // which carries CII, as Cii, so read_back_differences knows which syntax it is comparing.
    for (const auto& [file, syntax] : {std::pair{converted.ubl, WrittenAs::Ubl}, std::pair{converted.pdf, WrittenAs::Cii}}) {
        const ReceivedInvoice read = EInvoiceReader::read_bytes(file, QStringLiteral("gelesen"));
        const QStringList differences = read_back_differences(converted.invoice, read.invoice, syntax);
        EXPECT_TRUE(differences.isEmpty()) << read.syntax.toStdString() << "\n" << differences.join(u'\n').toStdString();
        // Nothing may end up in unheld. Printing read.syntax in both messages tells which of the
        // two files failed.
        EXPECT_EQ(read.unheld, QStringList()) << read.syntax.toStdString();
    }
}

// Each embedded file is listed as "name=relationship", with the AFRelationship value as qpdf
// unparses it, for example "/Data". getEmbeddedFiles returns a std::map keyed by name, so the list
// comes out in byte order of the names.
QStringList attachment_names(const QByteArray& pdf)
{
    QPDF document;
    document.processMemoryFile("rechnung.pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
    QStringList names;
    for (const auto& [name, file] : QPDFEmbeddedFileDocumentHelper(document).getEmbeddedFiles()) {
        names << QString::fromStdString(name) + u'=' + QString::fromStdString(file->getObjectHandle().getKey("/AFRelationship").unparse());
    }
    return names;
}

}  // namespace

TEST(BusinessWorkbooks, BuildingSupplierWithDeliverToAndTwoAttachments)
{
    CompanyFiles company;
    company.write_config();
    // The attachment files go under anlagen/ in the company folder, where the mapping's relative
    // file paths point.
    write_text_file(company.path(QStringLiteral("anlagen/Stundenzettel_Maerz.pdf")), "%PDF-1.4\n%\xe2\xe3\n1 0 obj<<>>endobj\n");
    write_text_file(company.path(QStringLiteral("anlagen/Aufmass.csv")), "Raum;Fläche m²\nFlur;12,5\nKüche;9,8\n");
    // Fixed cells: header fields sit at single cells, and line items are read from row 11
    // downwards through columns A to F. The attachments list is kept in this order, which the UBL
    // check of the second document reference relies on.
    company.write_mapping(QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields: {invoice_number: F2, invoice_date: F3, delivery_date: F4, order_reference: F5, sales_order_reference: F6,
         despatch_advice_reference: F7, buyer_name: A2, buyer_street: A3, buyer_address_line2: A4,
         buyer_postcode_city: A5, buyer_email: A6, deliver_to_name: C2, deliver_to_street: C3,
         deliver_to_address_line2: C4, deliver_to_postcode: C5, deliver_to_city: C6, remittance_information: F8,
         payment_terms: A8}
line_items:
  start_row: 11
  columns: {position: A, description: B, quantity: C, unit: D, unit_price: E, line_total: F}
tax: {category: S}
attachments:
  - {file: anlagen/Stundenzettel_Maerz.pdf, description: Stundenzettel März}
  - {file: anlagen/Aufmass.csv, description: Aufmaß Wohnung 3}
)"));
    // Cells follow the mapping: buyer in A2–A6, deliver-to in C2–C6, references and payment data
    // in F2–F8 and A8, lines in rows 11 and 12. The line totals match quantity times price: 21.3 ×
    // 48 = 1022.4 and 2 × 35 = 70.
    XlsxBuilder book(company.path(QStringLiteral("rechnung.xlsx")));
    book.sheet("Rechnung")
        .text("A2", "Wohnbau Elster eG")
        .text("A3", "Karl-Heine-Straße 40")
        .text("A4", "c/o Hausverwaltung Lenz")
        .text("A5", "04229 Leipzig")
        .text("A6", "rechnung@wohnbau-elster.example")
        .text("C2", "Baustelle Wohnung 3")
        .text("C3", "Zschochersche Straße 17")
        .text("C4", "3. OG links")
        .text("C5", "04229")
        .text("C6", "Leipzig")
        .text("F2", "RE-2025-0311")
        .date("F3", QDate(2025, 3, 31))
        .date("F4", QDate(2025, 3, 28))
        .text("F5", "B-7781")
        .text("F6", "A-2025-118")
        .text("F7", "LS-4711")
        .text("F8", "RE-2025-0311 Wohnung 3")
        .text("A8", "Zahlbar innerhalb von 14 Tagen ohne Abzug.")
        .text("A11", "1")
        .text("B11", "Fliesen verlegt")
        .number("C11", 21.3)
        .text("D11", "m²")
        .number("E11", 48)
        .number("F11", 1022.4)
        .text("A12", "2")
        .text("B12", "Anfahrt")
        .number("C12", 2)
        .text("D12", "Stk")
        .number("E12", 35)
        .number("F12", 70);
    // book.save() returns the path of the written workbook, and the name decides the file names
    // kept under TABULON_TEST_OUTPUT_DIR.
    const Converted converted = convert(company, book.save(), QStringLiteral("lieferanschrift_anlagen"));
    expect_reads_back(converted);
    const XmlQuery ubl(converted.ubl);
    EXPECT_EQ(ubl.text("//cac:Delivery/cac:DeliveryParty/cac:PartyName/cbc:Name"), QStringLiteral("Baustelle Wohnung 3"));
    EXPECT_EQ(ubl.text("//cac:DeliveryLocation/cac:Address/cbc:AdditionalStreetName"), QStringLiteral("3. OG links"));
    // The workbook gives no country for the delivery address, yet DE is expected in the UBL.
    EXPECT_EQ(ubl.text("//cac:DeliveryLocation/cac:Address/cac:Country/cbc:IdentificationCode"), QStringLiteral("DE"));
    EXPECT_EQ(ubl.text("//cac:OrderReference/cbc:SalesOrderID"), QStringLiteral("A-2025-118"));
    EXPECT_EQ(ubl.text("//cac:DespatchDocumentReference/cbc:ID"), QStringLiteral("LS-4711"));
    EXPECT_EQ(ubl.text("//cac:PaymentMeans/cbc:PaymentID"), QStringLiteral("RE-2025-0311 Wohnung 3"));
    EXPECT_EQ(ubl.text("//cac:AccountingCustomerParty//cbc:AdditionalStreetName"), QStringLiteral("c/o Hausverwaltung Lenz"));
    // The second document reference is the CSV, the second attachment in the mapping.
    EXPECT_EQ(ubl.text("//cac:AdditionalDocumentReference[2]/cac:Attachment/cbc:EmbeddedDocumentBinaryObject/@mimeCode"),
              QStringLiteral("text/csv"));
    // The embedded attachment must decode to exactly the bytes written to the CSV file, umlauts
    // included.
    EXPECT_EQ(QByteArray::fromBase64(ubl.text("//cac:AdditionalDocumentReference[2]//cbc:EmbeddedDocumentBinaryObject").toLatin1()),
              QByteArray("Raum;Fläche m²\nFlur;12,5\nKüche;9,8\n"));
    // embedded_cii takes the CII XML out of the PDF; the checks below confirm that the same terms
    // reach the other syntax.
    const XmlQuery cii(embedded_cii(converted.pdf));
    EXPECT_EQ(cii.text("//ram:ShipToTradeParty/ram:PostalTradeAddress/ram:LineTwo"), QStringLiteral("3. OG links"));
    EXPECT_EQ(cii.text("//ram:DespatchAdviceReferencedDocument/ram:IssuerAssignedID"), QStringLiteral("LS-4711"));
    // Both attachments must appear as referenced documents with this type code, not just one of
    // them.
    EXPECT_EQ(cii.count("//ram:AdditionalReferencedDocument[ram:TypeCode='916']"), 2);
    // Expected in the map's byte order: upper-case names sort before "factur-x.xml". The two
    // attachments are Supplement, and the invoice XML itself is Data.
    EXPECT_EQ(attachment_names(converted.pdf),
              (QStringList{QStringLiteral("Aufmass.csv=/Supplement"), QStringLiteral("Stundenzettel_Maerz.pdf=/Supplement"),
                           QStringLiteral("factur-x.xml=/Data")}));
    // Checked on the collapsed page text, so each phrase must appear with single spaces between
    // its words.
    for (const char* text : {"Lieferanschrift:", "Baustelle Wohnung 3", "3. OG links", "c/o Hausverwaltung Lenz",
                             "Auftragsnummer: A-2025-118", "Lieferschein: LS-4711",
                             "Verwendungszweck: RE-2025-0311 Wohnung 3", "Anlagen: Stundenzettel März"}) {
        EXPECT_TRUE(converted.page.contains(QString::fromUtf8(text))) << text << "\n" << converted.page.toStdString();
    }
}

TEST(BusinessWorkbooks, ShopWithGtinsAttributesAndAPriceBase)
{
    CompanyFiles company;
    company.write_config();
    // Beyond the basic columns, each line can carry a standard item id, attributes, the buyer's
    // item id, a base quantity, a gross price with a discount, an origin country and a
    // classification with its list.
    company.write_mapping(QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, buyer_street: B4, buyer_postcode_city: B5,
         buyer_email: B6, payment_terms: B7}
line_items:
  start_row: 10
  columns: {description: A, quantity: B, unit: C, unit_price: D, standard_item_id: E, attributes: F,
            buyer_item_id: G, base_quantity: H, gross_price: I, price_discount: J, origin_country: K,
            classification: L, classification_list: M}
tax: {category: S}
)"));
    XlsxBuilder book(company.path(QStringLiteral("rechnung.xlsx")));
    book.sheet("Rechnung")
        .text("B1", "RE-2025-0420")
        .date("B2", QDate(2025, 4, 14))
        .text("B3", "Café Lindenblüte")
        .text("B4", "Markt 3")
        .text("B5", "04109 Leipzig")
        .text("B6", "einkauf@lindenbluete.example")
        .text("B7", "Zahlbar innerhalb von 10 Tagen ohne Abzug.")
        .text("A10", "Kaffeebecher 0,3 l")
        .number("B10", 24)
        .text("C10", "Stk")
        .number("D10", 7.9)
        .text("E10", "4006381333931")
        .text("F10", "Farbe: Salbeigrün; Material: Steinzeug")
        .text("G10", "KB-300")
        .number("I10", 8.9)
        .number("J10", 1)
        .text("K10", "PT")
        .text("A11", "Papierservietten")
        .number("B11", 1000)
        .text("C11", "Stk")
        .number("D11", 4.2)
        .text("E11", "4012345678901")
        .text("F11", "Lagen: 3\nFarbe: Weiß")
        .number("H11", 100)
        .text("L11", "39241000")
        .text("M11", "HS");
    const Converted converted = convert(company, book.save(), QStringLiteral("artikel_gtin"));
    expect_reads_back(converted);
    const XmlQuery ubl(converted.ubl);
    // The GTIN taken from E10 must carry scheme ID 0160 in the UBL.
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[1]//cac:StandardItemIdentification/cbc:ID/@schemeID"), QStringLiteral("0160"));
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[1]//cac:AdditionalItemProperty[2]/cbc:Value"), QStringLiteral("Steinzeug"));
    // The gross price becomes the base amount of the price allowance, written with two decimals.
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[1]/cac:Price/cac:AllowanceCharge/cbc:BaseAmount"), QStringLiteral("8.90"));
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[1]//cac:BuyersItemIdentification/cbc:ID"), QStringLiteral("KB-300"));
    // 1000 napkins at 4.20 per 100.
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[2]/cbc:LineExtensionAmount"), QStringLiteral("42.00"));
    // The base quantity is written as given, without decimals, in both UBL and CII.
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[2]/cac:Price/cbc:BaseQuantity"), QStringLiteral("100"));
    EXPECT_EQ(ubl.text("//cac:InvoiceLine[2]//cbc:ItemClassificationCode/@listID"), QStringLiteral("HS"));
    const XmlQuery cii(embedded_cii(converted.pdf));
    EXPECT_EQ(cii.text("//ram:IncludedSupplyChainTradeLineItem[2]//ram:NetPriceProductTradePrice/ram:BasisQuantity"),
              QStringLiteral("100"));
    EXPECT_EQ(cii.text("//ram:IncludedSupplyChainTradeLineItem[1]//ram:ApplicableProductCharacteristic[1]/ram:Value"),
              QStringLiteral("Salbeigrün"));
    // The page uses decimal commas ("8,90") where the XML uses points, and it states the base
    // quantity together with the unit.
    for (const char* text : {"GTIN: 4006381333931", "Farbe: Salbeigrün", "Ihre Art.-Nr.: KB-300", "Herkunftsland: PT",
                             "Listenpreis 8,90, abzgl. 1,00", "Preis je 100 Stk", "Lagen: 3"}) {
        EXPECT_TRUE(converted.page.contains(QString::fromUtf8(text))) << text << "\n" << converted.page.toStdString();
    }
}

TEST(BusinessWorkbooks, SellerFromAbroadWithTaxRepresentative)
{
    CompanyFiles company;
    company.write_config();
    // The seller sits in Austria; its tax representative in Germany accounts for the VAT.
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QString yaml = QString::fromUtf8(config.readAll());
    config.close();
    // Replaces the exact postcode-to-tax-id lines that complete_seller writes. If that block
    // changes, the replace does nothing and the test fails only later, on the expectations. The
    // street line is left alone, which is why the page shows the original street followed by
    // "Stiege 2" and the new postcode and city.
    yaml.replace(QStringLiteral("  postcode: '04109'\n  city: Leipzig\n  country_code: DE\n  tax_id: DE123456789\n"),
                 QStringLiteral("  postcode: '5020'\n  city: Salzburg\n  country_code: AT\n  tax_id: ATU12345678\n"
                                "  address_line2: Stiege 2\n  subdivision: Salzburg\n  company_id: FN 123456a\n"
                                "  legal_info: GmbH, Stammkapital 35.000 EUR\n"
                                "  tax_representative:\n    name: Steuerkanzlei Brandt\n    street: Ritterstraße 8\n"
                                "    postcode: '04109'\n    city: Leipzig\n    country_code: DE\n    tax_id: DE987654321\n"));
    write_text_file(company.config_path(), yaml.toUtf8());
    company.write_mapping(QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, buyer_street: B4, buyer_postcode_city: B5,
         buyer_email: B6, tax_point_date: B7, payment_terms: B8}
line_items:
  start_row: 10
  columns: {description: A, quantity: B, unit: C, unit_price: D}
tax: {category: S}
)"));
    XlsxBuilder book(company.path(QStringLiteral("rechnung.xlsx")));
    book.sheet("Rechnung")
        .text("B1", "AT-2025-17")
        .date("B2", QDate(2025, 5, 5))
        .text("B3", "Hotel Auensee GmbH")
        .text("B4", "Gustav-Esche-Straße 5")
        .text("B5", "04159 Leipzig")
        .text("B6", "buchhaltung@auensee.example")
        .date("B7", QDate(2025, 4, 30))
        .text("B8", "Zahlbar innerhalb von 30 Tagen ohne Abzug.")
        .text("A10", "Zirbenholz-Nachtkästchen")
        .number("B10", 4)
        .text("C10", "Stk")
        .number("D10", 389);
    // The single line is 4 × 389. B7 supplies the tax point date that the checks below expect.
    const Converted converted = convert(company, book.save(), QStringLiteral("steuervertreter"));
    expect_reads_back(converted);
    const XmlQuery ubl(converted.ubl);
    EXPECT_EQ(ubl.text("//cac:TaxRepresentativeParty/cac:PartyTaxScheme/cbc:CompanyID"), QStringLiteral("DE987654321"));
    EXPECT_EQ(ubl.text("//cac:TaxRepresentativeParty/cac:PostalAddress/cbc:CityName"), QStringLiteral("Leipzig"));
    // The same date is expected as yyyy-MM-dd in UBL, as yyyyMMdd in CII and as dd.MM.yyyy on the
    // page.
    EXPECT_EQ(ubl.text("//cbc:TaxPointDate"), QStringLiteral("2025-04-30"));
    EXPECT_EQ(ubl.text("//cac:AccountingSupplierParty//cbc:CompanyLegalForm"), QStringLiteral("GmbH, Stammkapital 35.000 EUR"));
    EXPECT_EQ(ubl.text("//cac:AccountingSupplierParty//cbc:CountrySubentity"), QStringLiteral("Salzburg"));
    const XmlQuery cii(embedded_cii(converted.pdf));
    EXPECT_EQ(cii.text("//ram:SellerTaxRepresentativeTradeParty/ram:SpecifiedTaxRegistration/ram:ID"),
              QStringLiteral("DE987654321"));
    EXPECT_EQ(cii.text("//ram:ApplicableTradeTax/ram:TaxPointDate/udt:DateString"), QStringLiteral("20250430"));
    for (const char* text : {"Steuerlicher Vertreter: Steuerkanzlei Brandt · Ritterstraße 8 · 04109 Leipzig · USt-IdNr. DE987654321",
                             "Steuerzeitpunkt: 30.04.2025", "Lindenstraße 12 · Stiege 2 · 5020 Salzburg · AT",
                             "GmbH, Stammkapital 35.000 EUR"}) {
        EXPECT_TRUE(converted.page.contains(QString::fromUtf8(text))) << text << "\n" << converted.page.toStdString();
    }
}
