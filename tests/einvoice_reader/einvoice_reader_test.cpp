// Reading a received e-invoice: what a small UBL fixture gives, what its check finds when its
// figures disagree, and how hostile or broken files are refused.

#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_page.h"
#include "einvoice_reader/xml_tree.h"
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/qpdf_bytes.h"

#include "pdf_probe.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// A missing fixture yields empty bytes instead of an exception.
QByteArray fixture()
{
    QFile file(QStringLiteral(TABULON_TEST_DATA_DIR "/received_ubl.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the message of the EInvoiceError the reader throws. A file that reads without error
// gives "<gelesen>", which contains none of the expected messages, so that case fails.
QString refusal(const QByteArray& bytes)
{
    try {
        // Exceptions of other types are not caught here and end the test.
        EInvoiceReader::read_bytes(bytes, QStringLiteral("eingang.xml"));
    } catch (const EInvoiceError& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<gelesen>");
}

// A PDF with one blank page and, where `name` is given, an embedded file of that name whose
// stream holds `data` as it stands, declared as Flate-compressed when `flate` is set.
QByteArray pdf_with_attachment(const char* name, const QByteArray& data, bool flate)
{
    QPDF pdf;
    // emptyPDF gives a document without pages; adding one page makes it an ordinary PDF.
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    pdf.addPage(page, true);
    if (name) {
        // The stream holds data as it is. With flate the dictionary only declares FlateDecode, so
        // the stream decodes only if data was already deflated.
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, data.toStdString());
        if (flate) {
            stream.replaceDict(QPDFObjectHandle::parse("<< /Type /EmbeddedFile /Filter /FlateDecode >>"));
        }
        QPDFObjectHandle filespec = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            std::string("<< /Type /Filespec /F (") + name + ") /UF (" + name + ") >>"));
        // The file spec holds the stream under /F inside its /EF dictionary.
        filespec.replaceKey("/EF", QPDFObjectHandle::parse("<< >>"));
        filespec.getKey("/EF").replaceKey("/F", stream);
        // Registers the file spec under name in the document's embedded-files name tree.
        QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(name, QPDFFileSpecObjectHelper(filespec));
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Streams are written as they stand, neither compressed nor decoded, so a broken Flate stream
    // reaches the reader still broken.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

QByteArray deflated(const QByteArray& data)
{
    Pl_Buffer buffer("deflated");
    // Deflates into a memory buffer; finish flushes the compressor before the buffer is read.
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    flate.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(bytes->getBuffer()), static_cast<qsizetype>(bytes->getSize()));
}

TEST(EInvoiceReader, UblFixtureReadsIntoTheModelWithItsAttachment)
{
    const ReceivedInvoice received = EInvoiceReader::read_bytes(fixture(), QStringLiteral("eingang.xml"));
    const Invoice& invoice = received.invoice;
    EXPECT_EQ(invoice.invoice_number, u"R-1");
    EXPECT_EQ(invoice.due_date, QDate(2025, 3, 31));
    EXPECT_EQ(invoice.leitweg_id, u"991-33333TEST-33");
    EXPECT_EQ(invoice.seller.name, u"Verkäufer GmbH");
    EXPECT_EQ(invoice.seller.contact, u"Frau A");
    EXPECT_EQ(invoice.seller.tax_id, u"DE123456789");
    EXPECT_EQ(invoice.buyer.email, u"k@b.de");
    EXPECT_EQ(invoice.iban, u"DE02120300000000202051");
    ASSERT_TRUE(invoice.cash_discount);
    EXPECT_EQ(invoice.cash_discount->days, 10);
    // The fixture's terms come through as cash_discount, while payment_terms stays empty.
    EXPECT_EQ(invoice.payment_terms, QString());
    ASSERT_EQ(invoice.line_items.size(), 1);
    EXPECT_EQ(invoice.line_items.first().unit, u"HUR");
    EXPECT_EQ(invoice.line_items.first().quantity, Decimal(4));
    ASSERT_EQ(invoice.allowances_charges.size(), 1);
    EXPECT_EQ(invoice.allowances_charges.first().amount, Decimal(10));
    // The attachment is listed by its description, followed by the file name in parentheses.
    EXPECT_EQ(received.attachments, QStringList{QStringLiteral("Stundenzettel (stunden.pdf)")});
    ASSERT_EQ(invoice.supporting_documents.size(), 1);
    const SupportingDocument& document = invoice.supporting_documents.first();
    EXPECT_EQ(document.filename, u"stunden.pdf");
    EXPECT_EQ(document.mime_code, u"application/pdf");
    // The content is the decoded bytes of the embedded document, here the five bytes "%PDF-".
    EXPECT_EQ(document.content, QByteArray("%PDF-"));
    EXPECT_EQ(invoice.seller.legal_info, u"Sitz Berlin, HRB 1234");
    EXPECT_EQ(invoice.payment_means.remittance_information, u"Kunde 4711");
    EXPECT_EQ(invoice.line_items.first().note, u"Einsatz vor Ort");

    const ReceivedVerdict verdict = ReceivedCheck::check(received);
    EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
    const QString hints = verdict.hints.join(u'\n');
    EXPECT_TRUE(hints.contains(QStringLiteral("Anhang (nicht angezeigt): Stundenzettel (stunden.pdf)"))) << hints.toStdString();
    // The check reports nothing from the fixture as not taken over.
    EXPECT_FALSE(hints.contains(QStringLiteral("Nicht übernommen"))) << hints.toStdString();
}

// The file says "HUR"; a person reading the page expects hours. The page is ours, not the
// supplier's, and says so.
TEST(EInvoiceReader, PageShowsUnitWordsAndSaysItIsAReadingCopy)
{
    // PdfProbe needs poppler-utils; without them the test is skipped.
    if (!test::PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils fehlen";
    }
    const ReceivedInvoice received = EInvoiceReader::read_bytes(fixture(), QStringLiteral("eingang.xml"));
    const QString page = test::PdfProbe(received_page_pdf(received)).text();
    // The quantity is shown in German form, 4,00, followed by one or more spaces and the word Std
    // in place of the code HUR.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("4,00 +Std")))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("HUR"))) << page.toStdString();
    // The remittance information is the invoice's now, and the page shows it as our own pages do.
    EXPECT_TRUE(page.contains(QStringLiteral("Verwendungszweck: Kunde 4711"))) << page.toStdString();
}

// Each figure the file states beside its lines is held against them; the note names the
// business term, the element and both amounts.
TEST(EInvoiceReader, CheckNamesTheTermAndElementOfEveryFigureThatDisagrees)
{
    // Each case replaces the text from with to in the fixture, then expects the text expected
    // inside the joined errors.
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"<cbc:TaxInclusiveAmount currencyID=\"EUR\">107.10", "<cbc:TaxInclusiveAmount currencyID=\"EUR\">117.10",
         "BT-112 (LegalMonetaryTotal/TaxInclusiveAmount) ist laut Datei 117,10 €, Nettosumme + Umsatzsteuer ergibt 107,10 €"},
        {"<cbc:TaxExclusiveAmount currencyID=\"EUR\">90.00", "<cbc:TaxExclusiveAmount currencyID=\"EUR\">100.00",
         "BT-109 (LegalMonetaryTotal/TaxExclusiveAmount) ist laut Datei 100,00 €"},
        {"<cbc:AllowanceTotalAmount currencyID=\"EUR\">10.00", "<cbc:AllowanceTotalAmount currencyID=\"EUR\">12.00",
         "BT-107 (LegalMonetaryTotal/AllowanceTotalAmount) ist laut Datei 12,00 €, die Summe der Nachlässe ergibt 10,00 €"},
        {"<cbc:PayableAmount currencyID=\"EUR\">107.10", "<cbc:PayableAmount currencyID=\"EUR\">100.00", "BT-115"},
        {"<cbc:TaxableAmount currencyID=\"EUR\">90.00", "<cbc:TaxableAmount currencyID=\"EUR\">95.00",
         "Der Nettobetrag der Kategorie S zu 19 % (BT-116, TaxTotal/TaxSubtotal) ist laut Datei 95,00 €"},
        {"<cbc:TaxAmount currencyID=\"EUR\">17.10</cbc:TaxAmount><cac:TaxCategory>",
         "<cbc:TaxAmount currencyID=\"EUR\">18.10</cbc:TaxAmount><cac:TaxCategory>", "BT-117, TaxTotal/TaxSubtotal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QByteArray bytes = fixture();
        // Asserting that the text is present keeps a changed fixture from passing without its
        // figure ever being altered.
        ASSERT_TRUE(bytes.contains(c.from));
        // replace changes every occurrence of from, not only the first.
        bytes.replace(c.from, c.to);
        const ReceivedVerdict verdict = ReceivedCheck::check(EInvoiceReader::read_bytes(bytes, QStringLiteral("x.xml")));
        EXPECT_FALSE(verdict.valid);
        EXPECT_TRUE(verdict.errors.join(u'\n').contains(QString::fromUtf8(c.expected))) << verdict.errors.join(u'\n').toStdString();
    }
}

// The smaller profiles state no lines (BASIC WL) or not even a VAT breakdown (MINIMUM).
TEST(EInvoiceReader, CiiWithoutLinesShowsOneLinePerRateOrOneSum)
{
    QFile file(QStringLiteral(TABULON_TEST_DATA_DIR "/received_cii.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString basic_wl = QString::fromUtf8(file.readAll());
    // Removing all line items gives the BASIC WL shape. Removing the tax breakdown as well then
    // gives MINIMUM.
    basic_wl.remove(QRegularExpression(QStringLiteral("<ram:IncludedSupplyChainTradeLineItem>.*</ram:IncludedSupplyChainTradeLineItem>")));
    QString minimum = basic_wl;
    minimum.remove(QRegularExpression(QStringLiteral("<ram:ApplicableTradeTax>.*</ram:ApplicableTradeTax>")));

    const ReceivedInvoice per_rate = EInvoiceReader::read_bytes(basic_wl.toUtf8(), QStringLiteral("basic.xml"));
    ASSERT_EQ(per_rate.invoice.line_items.size(), 1);
    // Without lines, the reader makes one line per VAT rate, here 10.00 net at 7 %, and notes in
    // unheld that it merged them.
    EXPECT_EQ(per_rate.invoice.line_items.first().description, u"Leistungen zu 7 %");
    EXPECT_EQ(per_rate.invoice.line_items.first().line_total, Decimal(10));
    EXPECT_TRUE(per_rate.unheld.join(u'\n').contains(QStringLiteral("je Steuersatz zusammengefasst")));

    const ReceivedInvoice one_sum = EInvoiceReader::read_bytes(minimum.toUtf8(), QStringLiteral("minimum.xml"));
    EXPECT_TRUE(one_sum.invoice.has_summary_line());
    // Without a breakdown the rate is computed from tax and net: 10.00 net and 0.70 tax give 7 %,
    // so 10.70 is due.
    EXPECT_EQ(one_sum.invoice.vat_rate, Decimal(7));
    EXPECT_EQ(monetary_totals(one_sum.invoice).due_payable.to_string(), u"10.70");
    EXPECT_TRUE(one_sum.unheld.join(u'\n').contains(QStringLiteral("der Steuersatz 7,00 % ist aus Steuerbetrag und Nettosumme errechnet")))
        << one_sum.unheld.join(u'\n').toStdString();
}

// The seller may be identified by its identifier (BT-29) alone, which our own CII never states.
TEST(EInvoiceReader, SellerWithOnlyAnIdentifierMeetsTheIdentificationRule)
{
    QByteArray without_vat_id = fixture();
    // The seller's VAT identifier, held in UBL's PartyTaxScheme with the scheme VAT.
    const QByteArray vat_scheme = "<cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT"
                                  "</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>";
    ASSERT_TRUE(without_vat_id.contains(vat_scheme));
    // A tax number (Steuernummer) instead: it meets the VAT rules, but it does not identify.
    without_vat_id.replace(vat_scheme, "<cac:PartyTaxScheme><cbc:CompanyID>201/113/40209</cbc:CompanyID><cac:TaxScheme>"
                                       "<cbc:ID>FC</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>");
    const ReceivedVerdict unidentified = ReceivedCheck::check(EInvoiceReader::read_bytes(without_vat_id, QStringLiteral("x.xml")));
    EXPECT_TRUE(unidentified.errors.join(u'\n').contains(QStringLiteral("BR-CO-26")));
    QByteArray identified = without_vat_id;
    // A PartyIdentification inserted before the postal address gives the seller an identifier, and
    // that alone satisfies the rule.
    identified.replace("<cac:PostalAddress><cbc:StreetName>Weg 1",
                       "<cac:PartyIdentification><cbc:ID>4711</cbc:ID></cac:PartyIdentification><cac:PostalAddress><cbc:StreetName>Weg 1");
    const ReceivedVerdict verdict = ReceivedCheck::check(EInvoiceReader::read_bytes(identified, QStringLiteral("x.xml")));
    EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
}

// The rule check's advice points into our own mapping and settings; a received file's notes name
// what is wrong and the rule only, also where a value quoted from the file holds a dash.
TEST(EInvoiceReader, RuleNotesOnAReceivedFileGiveNoAdviceForOurWorkbooks)
{
    struct Case {
        const char* from;
        const char* to;
        const char* note;
    };
    // The first case breaks the mod-97 check digits. The second holds spaces and an en dash, which
    // the note must quote unchanged.
    const Case cases[] = {
        {"<cbc:BuyerReference>991-33333TEST-33<", "<cbc:BuyerReference>991-33333TEST-34<",
         "Regelprüfung: Leitweg-ID „991-33333TEST-34“ ist keine gültige Leitweg-ID (Form „Grobadresse-Feinadresse-"
         "Prüfziffer“, z. B. „991-33333TEST-33“, Prüfziffer nach Mod 97) (BR-DE-15)"},
        {"<cbc:BuyerReference>991-33333TEST-33<", "<cbc:BuyerReference>991 – 1<",
         "Regelprüfung: Leitweg-ID „991 – 1“ ist keine gültige Leitweg-ID (Form „Grobadresse-Feinadresse-"
         "Prüfziffer“, z. B. „991-33333TEST-33“, Prüfziffer nach Mod 97) (BR-DE-15)"},
        {"<cbc:Telephone>0301<", "<cbc:Telephone>01<",
         "Regelprüfung: Telefonnummer des Verkäufers „01“ hat weniger als drei Ziffern (BR-DE-27)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray bytes = fixture();
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        const ReceivedVerdict verdict = ReceivedCheck::check(EInvoiceReader::read_bytes(bytes, QStringLiteral("x.xml")));
        // Errors and hints are searched together, because a rule may report into either list.
        const QStringList notes = verdict.errors + verdict.hints;
        EXPECT_TRUE(notes.contains(QString::fromUtf8(c.note))) << notes.join(u'\n').toStdString();
        // A buyer reference need not be a Leitweg-ID: its form alone never makes the file invalid.
        if (QByteArray(c.from).contains("BuyerReference")) {
            EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
        }
        for (const QString& note : notes) {
            // No note may contain the › separator or the word zugeordnet, which belong to advice
            // about mapping and settings.
            EXPECT_FALSE(note.contains(u'›') || note.contains(QStringLiteral("zugeordnet"))) << note.toStdString();
        }
    }
}

// An item classified under the clean-vehicles list: an error in a plain XRechnung, information
// only in a file of the clean-vehicles guideline, as the official validation has it.
TEST(EInvoiceReader, CleanVehiclesListIsAnErrorOnlyOutsideItsGuideline)
{
    QByteArray classified = fixture();
    // Adds a CVD item classification right after the item name.
    classified.replace("<cbc:Name>Beratung</cbc:Name>",
                       "<cbc:Name>Beratung</cbc:Name><cac:CommodityClassification><cbc:ItemClassificationCode "
                       "listID=\"CVD\">M1</cbc:ItemClassificationCode></cac:CommodityClassification>");
    const QByteArray xrechnung = "<cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"
                                 "</cbc:CustomizationID><cbc:ID>R-1";
    const QByteArray clean_vehicles = "<cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:"
                                      "xrechnung_3.0#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9"
                                      "</cbc:CustomizationID><cbc:ID>R-1";
    // Each profile comes with its expected validity. BR-CL-13 appears in both runs, as an error or
    // as a hint.
    for (const auto& [profile, valid] : {std::pair{xrechnung, false}, std::pair{clean_vehicles, true}}) {
        SCOPED_TRACE(profile.constData());
        const ReceivedVerdict verdict = ReceivedCheck::check(
            EInvoiceReader::read_bytes(QByteArray(classified).replace("<cbc:ID>R-1", profile), QStringLiteral("x.xml")));
        EXPECT_EQ(verdict.valid, valid) << verdict.errors.join(u'\n').toStdString();
        EXPECT_TRUE((verdict.errors + verdict.hints).join(u'\n').contains(QStringLiteral("BR-CL-13")));
    }
}

TEST(EInvoiceReader, HostileAndBrokenFilesAreRefusedInGerman)
{
    const QByteArray ubl = fixture();
    // A UTF-16LE copy of the fixture: the little-endian byte order mark, then each UTF-16 code
    // unit with its low byte first.
    QByteArray utf16 = QByteArray("\xFF\xFE");
    for (const QChar c : QString::fromUtf8(ubl)) {
        const char16_t unit = c.unicode();
        utf16.append(static_cast<char>(unit & 0xFF)).append(static_cast<char>(unit >> 8));
    }
    // Each level expands the one below it tenfold. The reader must refuse the declaration itself,
    // not expand it.
    const QByteArray bomb = QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                                       "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                                       "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
                                       "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">&lol3;</Invoice>");
    QByteArray xxe = ubl;
    // Declares an external entity in a DOCTYPE and uses it as the invoice number.
    xxe.replace("<Invoice ", "<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<Invoice ");
    xxe.replace("<cbc:ID>R-1</cbc:ID>", "<cbc:ID>&x;</cbc:ID>");
    QByteArray bad_amount = ubl;
    // A decimal comma where the XML requires a decimal point.
    bad_amount.replace("<cbc:PriceAmount currencyID=\"EUR\">25.00", "<cbc:PriceAmount currencyID=\"EUR\">25,00");
    QByteArray bad_date = ubl;
    bad_date.replace("<cbc:IssueDate>2025-03-01", "<cbc:IssueDate>01.03.2025");
    // One byte over XmlTree::MAX_BYTES, all spaces, so it deflates to a small stream that inflates
    // past the limit.
    const QByteArray inflated(XmlTree::MAX_BYTES + 1, ' ');

    const struct {
        const char* name;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"external entity", xxe, "Dokumenttyp- oder Entity-Deklaration"},
        {"billion laughs", bomb, "Dokumenttyp- oder Entity-Deklaration"},
        {"UTF-16", utf16, "nicht in UTF-8"},
        {"cut off", ubl.left(ubl.size() / 2), "kein gültiges XML"},
        {"no invoice", "<?xml version=\"1.0\"?><Order xmlns=\"urn:x\"/>", "ist keine E-Rechnung"},
        {"amount", bad_amount, "„25,00“ in InvoiceLine/Price/PriceAmount ist keine Zahl"},
        {"date", bad_date, "„01.03.2025“ in IssueDate ist kein Datum"},
        {"plain PDF", pdf_with_attachment(nullptr, {}, false), "Diese PDF enthält keine E-Rechnung"},
        {"other attachment", pdf_with_attachment("anlage.xml", ubl, false), "Diese PDF enthält keine E-Rechnung"},
        {"broken attachment", pdf_with_attachment("factur-x.xml", "kein zlib", true), "„factur-x.xml“ ist beschädigt"},
        {"attachment bomb", pdf_with_attachment("factur-x.xml", deflated(inflated), true), "größer als"},
        {"broken PDF", "%PDF-1.7\n1 0 obj <<", "beschädigt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // refusal runs a second time only to print the message when the check fails.
        EXPECT_TRUE(refusal(c.bytes).contains(QString::fromUtf8(c.expected))) << refusal(c.bytes).toStdString();
    }
}

TEST(EInvoiceReader, FileOf200MegabytesIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("riesig.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">");
    // resize extends the file with zero bytes to 200 MiB, and the refusal must state that size as
    // 200 MB.
    ASSERT_TRUE(file.resize(200LL * 1024 * 1024));
    file.close();
    try {
        EInvoiceReader::read_file(path);
        // Reaching this line means the file was read instead of refused.
        FAIL() << "read";
    } catch (const EInvoiceError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("mit 200 MB zu groß"))) << error.what();
    }
}

}  // namespace
}  // namespace tabulon
