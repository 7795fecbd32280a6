#pragma once

#include "invoice_parser/invoice.h"
#include "platform/xml_writer.h"

#include <QByteArray>

namespace tabulon {

inline constexpr char RSM[] = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
inline constexpr char QDT[] = "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";
inline constexpr char RAM[] = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
inline constexpr char UDT[] = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";
inline constexpr char XSI[] = "http://www.w3.org/2001/XMLSchema-instance";

inline constexpr char GUIDELINE_ID[] = "urn:cen.eu:en16931:2017";
// Declared instead when the invoice has a Leitweg-ID, so that a public buyer's portal applies
// the XRechnung rules to the file it received as ZUGFeRD.
inline constexpr char XRECHNUNG_GUIDELINE_ID[] = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
inline constexpr char BUSINESS_PROCESS_ID[] = "A1";

// The invoice as UN/CEFACT Cross Industry Invoice (EN 16931 level), UTF-8 bytes. Empty fields
// get fixed fallbacks. Raises XmlError (platform/xml_error.h) when a text holds a character
// that XML 1.0 does not allow or the document cannot be written. Writes no log lines.
QByteArray generate_cii(const Invoice& invoice);
// The same bytes handed to `sink` a piece at a time, never held whole. Raises XmlError as
// generate_cii does, possibly after some pieces went out.
void write_cii(const Invoice& invoice, const XmlWriter::Sink& sink);

// The payment terms (BT-20) as both syntaxes write them: the invoice's terms, or "Fällig am
// 15.02.2025" when it has none but a due date, followed by the cash discount in the structured
// form both syntaxes share in XRechnung ("#SKONTO#TAGE=14#PROZENT=2.00#", "BASISBETRAG=…#" when a
// base is given), each such line ended by a line break. Empty when there is none of these.
QString payment_terms_text(const Invoice& invoice);

// The Factur-X conformance level that matches the guideline the CII declares: "XRECHNUNG" with a
// Leitweg-ID, else "EN 16931".
const char* facturx_conformance_level(const Invoice& invoice);

}  // namespace tabulon
