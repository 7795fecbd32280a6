#pragma once

#include "invoice_parser/invoice.h"
#include "platform/xml_writer.h"

#include <QByteArray>

namespace tabulon {

// Writes an invoice as XRechnung 3.0 in UBL 2.1 syntax. Stateless; one per pipeline.
class XRechnungGenerator
{
public:
    static constexpr char UBL_INVOICE[] = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
    static constexpr char UBL_CAC[] = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
    static constexpr char UBL_CBC[] = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
    static constexpr char SCHEMA_LOCATION[] =
        "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2 "
        "http://docs.oasis-open.org/ubl/os-UBL-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd";
    // A credit note (type 381) is a document of its own in UBL.
    static constexpr char UBL_CREDIT_NOTE[] = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
    static constexpr char CREDIT_NOTE_SCHEMA_LOCATION[] =
        "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2 "
        "http://docs.oasis-open.org/ubl/os-UBL-2.1/xsd/maindoc/UBL-CreditNote-2.1.xsd";
    static constexpr char CUSTOMIZATION_ID[] = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
    static constexpr char PROFILE_ID[] = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";

    XRechnungGenerator() = default;

    // The UTF-8 bytes of the document; logs their length at INFO. Raises XmlError
    // (platform/xml_error.h) when a text holds a character that XML 1.0 does not allow.
    QByteArray generate(const Invoice& invoice) const;

private:
    using Node = XmlWriter::Element;

    // `placeholders`: a party's address needs city and postcode, which a deliver-to place may lack.
    static void _build_address(XmlWriter& xml, Node address, const Party& party, bool placeholders = true);
    // Delivery date, deliver-to place (location id, address) and name; the buyer's country for an
    // intra-community supply without a place of its own.
    static void _build_delivery(XmlWriter& xml, Node root, const Invoice& invoice);
    // `with_vat_id` false leaves out the party's VAT identifier; a `creditor_id` is written as the
    // party's SEPA identifier; `placeholder_email` is the electronic address of a party without
    // e-mail address.
    static void _build_party(XmlWriter& xml, Node wrapper, const Party& party, bool with_vat_id,
                             const QString& creditor_id, const char* placeholder_email);
    // The party paid instead of the seller, with the creditor id of a direct debit.
    static void _build_payee(XmlWriter& xml, Node root, const Payee& payee, const QString& creditor_id);
    // One payment means per account of a credit transfer (none without an account, unless the due
    // date needs a place), the card of a card payment, the mandate of a direct debit, the code
    // alone for any other. `due_date_here`: a credit note states its due date in the first one.
    static void _build_payment_means(XmlWriter& xml, Node root, const Invoice& invoice, bool due_date_here);
    static void _build_tax_total(XmlWriter& xml, Node root, const Invoice& invoice);
    static void _build_totals(XmlWriter& xml, Node root, const Invoice& invoice);
    static void _build_line_item(XmlWriter& xml, Node root, const Invoice& invoice, const LineItem& line);
    static void _build_synthetic_line(XmlWriter& xml, Node root, const Invoice& invoice);
};

}  // namespace tabulon
