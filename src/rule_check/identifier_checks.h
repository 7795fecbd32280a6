#pragma once

#include <QStringView>

namespace tabulon {

// Checks of identifiers that an invoice carries and that a typing error makes useless.

// An IBAN with its country, check digits and a mod-97 sum of 1; blanks are ignored.
bool is_valid_iban(QStringView iban);

// A Leitweg-ID: coarse address of 2 to 12 digits, optional fine address of up to 30 letters or
// digits, two check digits by ISO 7064 mod 97-10, joined by hyphens.
bool is_valid_leitweg_id(QStringView id);

// An e-mail address of the form local@domain.tld without blanks.
bool is_valid_email(QStringView address);

// An ISO 3166-1 alpha-2 country code as the invoice rules accept it (XI for Northern Ireland
// included).
bool is_country_code(QStringView code);

// The prefix of a VAT identification number: a country code, or EL for Greece.
bool has_vat_id_prefix(QStringView vat_id);

// A reason code of a discount as the invoice rules accept it (UNTDID 5189, the codes EN 16931 allows).
bool is_allowance_reason_code(QStringView code);

// A reason code of a surcharge as the invoice rules accept it (UNTDID 7161).
bool is_charge_reason_code(QStringView code);

// A subject code of a document note (UNTDID 4451).
bool is_note_subject_code(QStringView code);

}  // namespace tabulon
