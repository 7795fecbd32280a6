/*
 * Tests the structural check used when no KoSIT validator runs. The check parses UBL XML and
 * reports, in German and in a fixed order, each required element that has no own text.
 * invoice_with and credit_note_with wrap a body in a root that declares the UBL default, cac and
 * cbc namespaces. COMPLETE holds every element the check asks for, and the table tests derive
 * their documents by replacing one piece of it. Malformed XML yields a single syntax error instead
 * of element messages.
 */
#include "validator/structural_validator.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// The prefix declarations sit on the root. Without them cac and cbc are unbound, which the
// malformed-input test uses.
QByteArray invoice_with(const QByteArray& body)
{
    return "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'"
           " xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'"
           " xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>"
           + body + "</Invoice>";
}

// Each required element appears once with text. The party names S and B differ, so a replacement
// hits only one party.
const QByteArray COMPLETE =
    "<cbc:ID>R-1</cbc:ID><cbc:IssueDate>2025-01-01</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
    "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>S</cbc:Name></cac:PartyName></cac:Party>"
    "</cac:AccountingSupplierParty>"
    "<cac:AccountingCustomerParty><cac:Party><cac:PartyName><cbc:Name>B</cbc:Name></cac:PartyName></cac:Party>"
    "</cac:AccountingCustomerParty>"
    "<cac:TaxTotal><cbc:TaxAmount>0.00</cbc:TaxAmount></cac:TaxTotal>"
    "<cac:LegalMonetaryTotal><cbc:PayableAmount>1.00</cbc:PayableAmount></cac:LegalMonetaryTotal>";

TEST(StructuralValidator, CompleteDocumentPasses)
{
    const ValidationResult result = StructuralValidator().validate_xml(invoice_with(COMPLETE));
    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(result.errors.isEmpty());
    // A passing document still carries one info line, which names the kind of check.
    EXPECT_EQ(result.infos, QStringList{QStringLiteral("Strukturelle Basisprüfung (kein KoSIT-Validator)")});
}

TEST(StructuralValidator, ElementsWithoutOwnTextAreMissing)
{
    struct Case {
        const char* name;
        QByteArray from;
        QByteArray to;
        QStringList errors;
    };
    // The first matching element decides, blanks count as text, and only text before the first
    // child or comment counts as own text; CDATA counts. In the self-closed case the added empty
    // InvoiceTypeCode follows the filled one, so only Zahlbetrag is reported.
    const Case cases[] = {
        {"first ID empty, a later one filled", "<cbc:ID>R-1</cbc:ID>",
         "<cbc:ID></cbc:ID><cbc:ID>R-1</cbc:ID>", {"Rechnungsnummer fehlt"}},
        {"only blanks count as text", "<cbc:ID>R-1</cbc:ID>", "<cbc:ID>  </cbc:ID>", {}},
        {"text after a child is not own text", "<cbc:IssueDate>2025-01-01</cbc:IssueDate>",
         "<cbc:IssueDate><cbc:X/>2025</cbc:IssueDate>", {"Ausstellungsdatum fehlt"}},
        {"text before a child is", "<cbc:IssueDate>2025-01-01</cbc:IssueDate>",
         "<cbc:IssueDate>2025<cbc:X/></cbc:IssueDate>", {}},
        {"element missing altogether", "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>", "",
         {"Währungscode fehlt"}},
        {"names looked up below their party", "<cbc:Name>B</cbc:Name>", "<cbc:Nom>B</cbc:Nom>",
         {"Käufername fehlt"}},
        {"self-closed element", "<cbc:PayableAmount>1.00</cbc:PayableAmount>",
         "<cbc:PayableAmount/><cbc:InvoiceTypeCode/>", {"Zahlbetrag fehlt"}},
        {"wrong namespace", "<cbc:TaxAmount>0.00</cbc:TaxAmount>", "<TaxAmount>0.00</TaxAmount>",
         {"Steuergesamtbetrag fehlt"}},
        {"a comment before the text hides it", "<cbc:ID>R-1</cbc:ID>", "<cbc:ID><!-- Nr. -->R-1</cbc:ID>",
         {"Rechnungsnummer fehlt"}},
        {"CDATA is text", "<cbc:ID>R-1</cbc:ID>", "<cbc:ID><![CDATA[R-1]]></cbc:ID>", {}},
        {"a name before its party does not count",
         "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>S</cbc:Name>",
         "<cbc:Name>S</cbc:Name><cac:AccountingSupplierParty><cac:Party><cac:PartyName>", {"Verkäufername fehlt"}},
        {"the first name below the party decides", "<cac:PartyName><cbc:Name>B</cbc:Name>",
         "<cac:PartyName><cbc:Name></cbc:Name><cbc:Name>B</cbc:Name>", {"Käufername fehlt"}},
    };
    for (const Case& c : cases) {
        QByteArray body = COMPLETE;
        // Each from string occurs once in COMPLETE, so exactly one spot changes.
        body.replace(c.from, c.to);
        const ValidationResult result = StructuralValidator().validate_xml(invoice_with(body));
        EXPECT_EQ(result.errors, c.errors) << c.name;
        // A result is valid exactly when it has no errors.
        EXPECT_EQ(result.valid, c.errors.isEmpty()) << c.name;
        // The info line stays even when errors are found.
        EXPECT_EQ(result.infos.size(), 1) << c.name;
    }

    QByteArray both = COMPLETE;
    both.replace("<cbc:IssueDate>2025-01-01</cbc:IssueDate>", "");
    both.replace("<cbc:ID>R-1</cbc:ID>", "");
    // Errors follow the check's fixed order, Rechnungsnummer before Ausstellungsdatum, not the
    // order of removal.
    EXPECT_EQ(StructuralValidator().validate_xml(invoice_with(both)).errors,
              QStringList({"Rechnungsnummer fehlt", "Ausstellungsdatum fehlt"}));
}

// A UBL credit note has its own root and states its type in CreditNoteTypeCode; each root takes
// only its own element.
TEST(StructuralValidator, TypeCodeOfInvoiceAndCreditNote)
{
    // A credit note has its own root and namespace but shares the cac and cbc elements.
    const auto credit_note_with = [](const QByteArray& body) {
        return "<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'"
               " xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'"
               " xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>"
               + body + "</CreditNote>";
    };
    const QByteArray invoice_code = "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>";
    const QByteArray credit_code = "<cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>";
    struct Case {
        const char* name;
        QByteArray document;
        QStringList errors;
    };
    // Only the type-code element that belongs to the root counts. The other one, or an empty one,
    // gives the type-code error.
    const Case cases[] = {
        {"credit note", credit_note_with(QByteArray(COMPLETE).replace(invoice_code, credit_code)), {}},
        {"credit note without its type code", credit_note_with(QByteArray(COMPLETE).replace(invoice_code, "")),
         {"Rechnungstyp-Code fehlt"}},
        {"credit note with an invoice's type code", credit_note_with(COMPLETE), {"Rechnungstyp-Code fehlt"}},
        {"invoice with a credit note's type code", invoice_with(QByteArray(COMPLETE).replace(invoice_code, credit_code)),
         {"Rechnungstyp-Code fehlt"}},
        {"credit note type code left empty",
         credit_note_with(QByteArray(COMPLETE).replace(invoice_code, "<cbc:CreditNoteTypeCode/>")),
         {"Rechnungstyp-Code fehlt"}},
    };
    for (const Case& c : cases) {
        const ValidationResult result = StructuralValidator().validate_xml(c.document);
        EXPECT_EQ(result.errors, c.errors) << c.name;
        EXPECT_EQ(result.valid, c.errors.isEmpty()) << c.name;
    }
}

TEST(StructuralValidator, MalformedInputGivesOneSyntaxError)
{
    // The inputs are: empty; plain text; an unclosed root; mismatched tags; an end tag cut off
    // before '>'; and COMPLETE under a root without namespace declarations, which leaves its
    // prefixes unbound.
    const QByteArray inputs[] = {"", "kein XML", "<Invoice><cbc:ID>1</cbc:ID>", "<a></b>",
                                 "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a",
                                 "<Invoice>" + COMPLETE + "</Invoice>"};
    for (const QByteArray& input : inputs) {
        const ValidationResult result = StructuralValidator().validate_xml(input);
        EXPECT_FALSE(result.valid) << input.constData();
        ASSERT_EQ(result.errors.size(), 1) << input.constData();
        EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("XML-Syntaxfehler: "))) << input.constData();
        // The prefix is 18 characters long, so more than 20 means a reason of at least three
        // characters follows it.
        EXPECT_GT(result.errors.first().size(), 20) << input.constData();
        // A syntax error adds no info line, unlike the element checks.
        EXPECT_TRUE(result.infos.isEmpty());
        EXPECT_TRUE(result.warnings.isEmpty());
    }
}

TEST(ValidationResult, SummaryListsErrorsThenWarnings)
{
    ValidationResult result;
    result.errors = QStringList{"[BR-DE-15] Leitweg-ID fehlt", "zweiter"};
    result.warnings = QStringList{"Hinweis"};
    result.infos = QStringList{"nicht gezeigt"};
    // Each error and then each warning gets an indented line, infos are left out, and there is no
    // trailing line break.
    EXPECT_EQ(result.summary(), QStringLiteral("KoSIT-Validierung: ✗ FEHLERHAFT\n"
                                               "  FEHLER:   [BR-DE-15] Leitweg-ID fehlt\n"
                                               "  FEHLER:   zweiter\n"
                                               "  WARNUNG:  Hinweis"));
    result = ValidationResult();
    result.valid = true;
    // A valid result with no messages is the heading line alone.
    EXPECT_EQ(result.summary(), QStringLiteral("KoSIT-Validierung: ✓ GÜLTIG"));
}

}  // namespace
}  // namespace tabulon
