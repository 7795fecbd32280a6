#pragma once

#include "invoice_parser/invoice.h"

#include <QByteArray>

namespace tabulon {

inline constexpr char RSM[] = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
inline constexpr char QDT[] = "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";
inline constexpr char RAM[] = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
inline constexpr char UDT[] = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";
inline constexpr char XSI[] = "http://www.w3.org/2001/XMLSchema-instance";

inline constexpr char GUIDELINE_ID[] = "urn:cen.eu:en16931:2017";
inline constexpr char BUSINESS_PROCESS_ID[] = "A1";

// Electronic address written for a party without e-mail, so that the mandatory address elements
// are never empty. The UBL generator uses PLACEHOLDER_EMAIL for both parties.
inline constexpr char PLACEHOLDER_EMAIL[] = "keine-angabe@example.com";
inline constexpr char SELLER_PLACEHOLDER_EMAIL[] = "buchhaltung@example.com";

// The invoice as UN/CEFACT Cross Industry Invoice (EN 16931 level), UTF-8 bytes. Empty fields
// get fixed fallbacks. Raises XmlError (platform/xml_error.h) when a text holds a character
// that XML 1.0 does not allow or the document cannot be written. Writes no log lines.
QByteArray generate_cii(const Invoice& invoice);

}  // namespace tabulon
