// The official XRechnung test suite's invoices, UBL and CII, read and drawn. The suite is not
// part of this tree: TABULON_XRECHNUNG_SUITE names a folder holding its XML files (searched
// recursively); without it the test skips.

#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_page.h"
#include "invoice_parser/vat_breakdown.h"
#include "zugferd/german_format.h"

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

TEST(OfficialSuite, EveryInvoiceReadsWithTheFilesOwnAmountsAndDrawsItsPage)
{
    const QString folder = qEnvironmentVariable("TABULON_XRECHNUNG_SUITE");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "TABULON_XRECHNUNG_SUITE names no extracted copy of the XRechnung test suite";
    }
    if (!test::PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils are not installed";
    }
    int ubl_files = 0;
    int cii_files = 0;
    int valid = 0;
    int extension_gaps = 0;
    QDirIterator files(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const bool ubl = bytes.contains("urn:oasis:names:specification:ubl:schema:xsd");
        if (!ubl && !bytes.contains("CrossIndustryInvoice")) {
            continue;
        }
        (ubl ? ubl_files : cii_files) += 1;
        SCOPED_TRACE(path.toStdString());
        const ReceivedInvoice received = EInvoiceReader::read_file(path);
        const QStringList wrong = differences(stated_in(bytes, ubl), model_of(received.invoice));
        // The XRechnung extension adds third-party payments (BG-DEX-09) to the amount due; the
        // model has no place for them, so the amount due is the core one and the check says so.
        if (received.profile.contains(QStringLiteral("extension")) && bytes.contains("PrepaidPayment")) {
            EXPECT_EQ(wrong.size(), 1) << wrong.join(u'\n').toStdString();
            EXPECT_TRUE(ReceivedCheck::check(received).errors.join(u'\n').contains(QStringLiteral("BT-115")));
            ++extension_gaps;
        } else {
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
        }
        const ReceivedVerdict verdict = ReceivedCheck::check(received);
        valid += verdict.valid ? 1 : 0;
        const QString page = test::PdfProbe(received_page_pdf(received)).text();
        const Invoice& invoice = received.invoice;
        EXPECT_TRUE(shows(page, invoice.invoice_number)) << invoice.invoice_number.toStdString();
        EXPECT_TRUE(shows(page, invoice.seller.name)) << invoice.seller.name.toStdString();
        EXPECT_TRUE(shows(page, invoice.buyer.name)) << invoice.buyer.name.toStdString();
        const QString due = _fmtn(monetary_totals(invoice).due_payable);
        EXPECT_TRUE(shows(page, due)) << due.toStdString();
        if (!verdict.valid) {
            std::cout << path.toStdString() << "\n  " << verdict.errors.join(QStringLiteral("\n  ")).toStdString() << "\n";
        }
    }
    std::cout << "UBL: " << ubl_files << ", CII: " << cii_files << ", ohne Fehler: " << valid
              << ", Drittentgelte nicht übernommen: " << extension_gaps << "\n";
    EXPECT_GT(ubl_files + cii_files, 0);
}

}  // namespace
}  // namespace tabulon
