#pragma once

#include "platform/form_field.h"

#include <QString>
#include <QStringView>

#include <array>

namespace tabulon {

// The seller rows of the settings dialog's tab "Verkäufer", top to bottom: every seller key of
// config.yaml that the rules may ask for. The further accounts and the way of paying are kept
// in the file only.
inline constexpr std::array<FormField, 16> SELLER_FIELDS = {{
    {"name", "Firmenname:"},
    {"street", "Straße:"},
    {"postcode", "PLZ:"},
    {"city", "Stadt:"},
    {"country_code", "Land (z. B. DE):"},
    {"tax_id", "USt-IdNr.:"},
    {"tax_number", "Steuernummer:"},
    {"company_id", "Handelsregisternummer:"},
    {"contact_name", "Ansprechpartner:"},
    {"contact_phone", "Telefon:"},
    {"contact_email", "E-Mail:"},
    {"iban", "IBAN:"},
    {"bic", "BIC:"},
    {"bank_name", "Bankname:"},
    {"account_holder", "Kontoinhaber (leer = Firmenname):"},
    {"creditor_id", "Gläubiger-ID (Lastschrift):"},
}};

// The seller tab's foldable section of terms only some invoices need. Its rows write their key
// only when filled. The heading is short enough for the fixed window's width.
inline constexpr char SELLER_TERMS_HEADING[] = "Weitere Angaben nach EN 16931 (Kennungen, steuerlicher Vertreter …)";
inline constexpr std::array<FormField, 8> SELLER_TERM_FIELDS = {{
    {"trading_name", "Handelsname:"},
    {"address_line2", "Adresszeile 2 (z. B. c/o):"},
    {"address_line3", "Adresszeile 3 (z. B. Gebäude):"},
    {"subdivision", "Bundesland / Region:"},
    {"company_id_scheme", "Schema der Registernummer:"},
    {"legal_info", "Rechtliche Angaben (z. B. Stammkapital):"},
    {"electronic_address", "Elektronische Adresse:"},
    {"electronic_address_scheme", "Schema der el. Adresse (z. B. EM, 0204):"},
}};
// `seller.identifiers`, a table of identifier and scheme.
inline constexpr FormField SELLER_IDENTIFIERS = {"identifiers", "Weitere Kennungen (z. B. GLN, Lieferantennummer):"};
// `seller.tax_representative`, a group of rows of its own.
inline constexpr FormField TAX_REPRESENTATIVE = {"tax_representative", "Steuerlicher Vertreter:"};
inline constexpr std::array<FormField, 9> TAX_REPRESENTATIVE_FIELDS = {{
    {"name", "Name:"},
    {"street", "Straße:"},
    {"address_line2", "Adresszeile 2:"},
    {"address_line3", "Adresszeile 3:"},
    {"postcode", "PLZ:"},
    {"city", "Stadt:"},
    {"subdivision", "Bundesland / Region:"},
    {"country_code", "Land (z. B. DE):"},
    {"tax_id", "USt-IdNr.:"},
}};

// The choices of the output tab's row "Rechnungsseite" (`pdf.page_source`), in the order shown.
inline constexpr char PAGE_SOURCE_LABEL[] = "Rechnungsseite:";
inline constexpr std::array<FormField, 3> PAGE_SOURCE_CHOICES = {{
    {"auto", "Automatisch"},
    {"workbook", "Druckbild der Arbeitsmappe"},
    {"own_layout", "eigenes Layout"},
}};

// A key of config.yaml as the user finds it: "seller.contact_name" gives "Einstellungen ›
// Verkäufer › Ansprechpartner", "seller.tax_representative.tax_id" "Einstellungen › Verkäufer ›
// Weitere Angaben nach EN 16931 › Steuerlicher Vertreter › USt-IdNr.", "pdf.page_source"
// "Einstellungen › Ausgabe › Rechnungsseite". A key no dialog shows is named as the file's key.
QString settings_field(QStringView key);

}  // namespace tabulon
