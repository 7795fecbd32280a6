#pragma once

namespace tabulon {

// What both XML files write where the rules want a value that the workbook and the settings do
// not give. The reader notes each one it causes, naming the field that supplies the real value.

// The electronic address of a buyer without e-mail address.
inline constexpr char PLACEHOLDER_EMAIL[] = "keine-angabe@example.com";
// The electronic address of a seller without e-mail address.
inline constexpr char SELLER_PLACEHOLDER_EMAIL[] = "buchhaltung@example.com";
// The buyer reference of an invoice with neither Leitweg-ID nor order reference.
inline constexpr char PLACEHOLDER_BUYER_REFERENCE[] = "keine";

}  // namespace tabulon
