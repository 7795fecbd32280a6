// Invoices from outside, read and drawn: the official XRechnung test suite (UBL and CII) and
// Factur-X / ZUGFeRD sample PDFs. Neither is part of this tree: TABULON_XRECHNUNG_SUITE names a
// folder holding the suite's XML files, TABULON_EINVOICE_SAMPLES one with sample PDFs and XML
// (both searched recursively); without them the tests skip.

#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/pdf_invoice_attachment.h"
#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_page.h"
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/german_format.h"

#include "pdf_probe.h"
#include "xml_query.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::XmlQuery;

Decimal amount_at(const XmlQuery& xml, const char* path)
{
    const QStringList found = xml.texts(path);
    return found.isEmpty() ? Decimal(0) : Decimal::from_string(found.first().trimmed());
}

QList<Decimal> amounts_at(const XmlQuery& xml, const char* path)
{
    QList<Decimal> all;
    for (const QString& text : xml.texts(path)) {
        all << Decimal::from_string(text.trimmed());
    }
    return all;
}

// The file's own figures, read with plain XPath, beside what the model gives for them.
struct Figures {
    MonetaryTotals totals;
    QList<Decimal> bases;
    QList<Decimal> taxes;
    QList<Decimal> line_totals;
};

Figures stated_in(const QByteArray& bytes, bool ubl)
{
    const XmlQuery xml(bytes);
    Figures stated;
    MonetaryTotals& t = stated.totals;
    if (ubl) {
        t.line_total = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:LineExtensionAmount");
        t.allowance_total = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:AllowanceTotalAmount");
        t.charge_total = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:ChargeTotalAmount");
        t.tax_basis = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount");
        t.vat_total = amount_at(xml, "/*/cac:TaxTotal[cac:TaxSubtotal]/cbc:TaxAmount");
        t.grand_total = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount");
        t.prepaid = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:PrepaidAmount");
        t.rounding = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:PayableRoundingAmount");
        t.due_payable = amount_at(xml, "/*/cac:LegalMonetaryTotal/cbc:PayableAmount");
        stated.bases = amounts_at(xml, "/*/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount");
        stated.taxes = amounts_at(xml, "/*/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount");
        stated.line_totals = amounts_at(xml, "/*/cac:InvoiceLine/cbc:LineExtensionAmount | /*/cac:CreditNoteLine/cbc:LineExtensionAmount");
        return stated;
    }
    const char* sums = "//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeSettlementHeaderMonetarySummation/";
    const auto at = [&](const char* element) { return amount_at(xml, (QByteArray(sums) + element).constData()); };
    t.line_total = at("ram:LineTotalAmount");
    t.allowance_total = at("ram:AllowanceTotalAmount");
    t.charge_total = at("ram:ChargeTotalAmount");
    t.tax_basis = at("ram:TaxBasisTotalAmount");
    t.vat_total = at("ram:TaxTotalAmount[not(@currencyID) or @currencyID = ../../ram:InvoiceCurrencyCode]");
    t.grand_total = at("ram:GrandTotalAmount");
    t.prepaid = at("ram:TotalPrepaidAmount");
    t.rounding = at("ram:RoundingAmount");
    t.due_payable = at("ram:DuePayableAmount");
    stated.bases = amounts_at(xml, "//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:BasisAmount");
    stated.taxes = amounts_at(xml, "//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:CalculatedAmount");
    stated.line_totals = amounts_at(xml, "//ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount");
    return stated;
}

Figures model_of(const Invoice& invoice)
{
    Figures own;
    own.totals = monetary_totals(invoice);
    for (const VatGroup& group : vat_breakdown(invoice)) {
        own.bases << group.basis;
        own.taxes << group.tax;
    }
    for (const LineItem& line : invoice.line_items) {
        own.line_totals << line.line_total;
    }
    return own;
}

QStringList differences(const Figures& stated, const Figures& own)
{
    QStringList found;
    const auto check = [&found](const char* term, const Decimal& file, const Decimal& model) {
        if (file.quantize(2) != model.quantize(2)) {
            found << QStringLiteral("%1: Datei %2, gelesen %3").arg(QString::fromUtf8(term), file.to_string(), model.to_string());
        }
    };
    check("BT-106", stated.totals.line_total, own.totals.line_total);
    check("BT-107", stated.totals.allowance_total, own.totals.allowance_total);
    check("BT-108", stated.totals.charge_total, own.totals.charge_total);
    check("BT-109", stated.totals.tax_basis, own.totals.tax_basis);
    check("BT-110", stated.totals.vat_total, own.totals.vat_total);
    check("BT-112", stated.totals.grand_total, own.totals.grand_total);
    check("BT-113", stated.totals.prepaid, own.totals.prepaid);
    check("BT-114", stated.totals.rounding, own.totals.rounding);
    check("BT-115", stated.totals.due_payable, own.totals.due_payable);
    const auto lists = [&found](const char* what, const QList<Decimal>& file, const QList<Decimal>& model) {
        QStringList a, b;
        for (const Decimal& value : file) {
            a << value.quantize(2).to_string();
        }
        for (const Decimal& value : model) {
            b << value.quantize(2).to_string();
        }
        // The breakdown's order is the file's; the model's follows its lines.
        a.sort();
        b.sort();
        if (a != b) {
            found << QStringLiteral("%1: Datei %2, gelesen %3").arg(QString::fromUtf8(what), a.join(u' '), b.join(u' '));
        }
    };
    lists("BT-116", stated.bases, own.bases);
    lists("BT-117", stated.taxes, own.taxes);
    lists("BT-131", stated.line_totals, own.line_totals);
    return found;
}

// Whether the page names `text`, where the page may break it between words.
bool shows(const QString& page, const QString& text)
{
    return page.simplified().contains(text.simplified());
}

// Counts of one folder's files.
struct Tally {
    int ubl = 0;
    int cii = 0;
    int pdf = 0;
    int valid = 0;
    int extension_gaps = 0;
    // The "Nicht übernommen" hints over all files: what the model still has no place for.
    qsizetype unheld = 0;
    QStringList refused;
};

// Reads one file, compares its amounts with the file's own and looks for them on its page.
void check_file(const QString& path, Tally& tally)
{
    SCOPED_TRACE(path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ReceivedInvoice received;
    QByteArray xml = bytes;
    try {
        received = EInvoiceReader::read_file(path);
        if (path.endsWith(QStringLiteral(".pdf"))) {
            xml = PdfInvoiceAttachment::extract(bytes, path).xml;
            ++tally.pdf;
        }
    } catch (const EInvoiceError& error) {
        tally.refused << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromUtf8(error.what()));
        return;
    }
    const bool ubl = xml.contains("urn:oasis:names:specification:ubl:schema:xsd");
    (ubl ? tally.ubl : tally.cii) += 1;
    const Figures stated = stated_in(xml, ubl);
    Figures own = model_of(received.invoice);
    if (stated.line_totals.isEmpty()) {
        own.line_totals.clear();  // a file without lines gets one per VAT group
    }
    const QStringList wrong = differences(stated, own);
    // The XRechnung extension adds third-party payments (BG-DEX-09) to the amount due; the model
    // has no place for them, so the amount due is the core one and the check says so.
    if (received.profile.contains(QStringLiteral("extension")) && xml.contains("PrepaidPayment")) {
        EXPECT_EQ(wrong.size(), 1) << wrong.join(u'\n').toStdString();
        EXPECT_TRUE(ReceivedCheck::check(received).errors.join(u'\n').contains(QStringLiteral("BT-115")));
        ++tally.extension_gaps;
    } else {
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
    const ReceivedVerdict verdict = ReceivedCheck::check(received);
    tally.valid += verdict.valid ? 1 : 0;
    tally.unheld += received.unheld.size();
    const QString page = test::PdfProbe(received_page_pdf(received)).text();
    const Invoice& invoice = received.invoice;
    EXPECT_TRUE(shows(page, invoice.invoice_number)) << invoice.invoice_number.toStdString();
    EXPECT_TRUE(shows(page, invoice.seller.name)) << invoice.seller.name.toStdString();
    EXPECT_TRUE(shows(page, invoice.buyer.name)) << invoice.buyer.name.toStdString();
    const QString due = _fmtn(monetary_totals(invoice).due_payable);
    EXPECT_TRUE(shows(page, due)) << due.toStdString();
}

Tally check_folder(const QString& folder)
{
    Tally tally;
    QDirIterator files(folder, {QStringLiteral("*.xml"), QStringLiteral("*.pdf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        check_file(files.next(), tally);
    }
    std::cout << "UBL: " << tally.ubl << ", CII: " << tally.cii << " (davon aus PDF: " << tally.pdf
              << "), ohne Fehler: " << tally.valid << ", Drittentgelte nicht übernommen: " << tally.extension_gaps
              << ", nicht übernommene Angaben: " << tally.unheld << ", abgelehnt: " << tally.refused.size() << "\n  " << tally.refused.join(QStringLiteral("\n  ")).toStdString()
              << "\n";
    return tally;
}

TEST(ReceivedSamples, TheOfficialSuiteReadsWithTheFilesOwnAmountsAndDrawsItsPages)
{
    const QString folder = qEnvironmentVariable("TABULON_XRECHNUNG_SUITE");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "TABULON_XRECHNUNG_SUITE names no extracted copy of the XRechnung test suite";
    }
    if (!test::PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils are not installed";
    }
    const Tally tally = check_folder(folder);
    EXPECT_GT(tally.ubl + tally.cii, 0);
    EXPECT_EQ(tally.refused, QStringList());
}

// Sample PDFs include ones that are no invoice (an order, a damaged file): those are refused
// with a German message, and every one that is read must agree with itself.
TEST(ReceivedSamples, FacturXSamplesReadWithTheFilesOwnAmountsAndDrawTheirPages)
{
    const QString folder = qEnvironmentVariable("TABULON_EINVOICE_SAMPLES");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "TABULON_EINVOICE_SAMPLES names no folder of Factur-X / ZUGFeRD samples";
    }
    if (!test::PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils are not installed";
    }
    EXPECT_GT(check_folder(folder).pdf, 0);
}

}  // namespace
}  // namespace tabulon
