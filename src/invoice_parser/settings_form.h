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

// The choices of the output tab's row "Rechnungsseite" (`pdf.page_source`), in the order shown.
inline constexpr char PAGE_SOURCE_LABEL[] = "Rechnungsseite:";
inline constexpr std::array<FormField, 3> PAGE_SOURCE_CHOICES = {{
    {"auto", "Automatisch"},
    {"workbook", "Druckbild der Arbeitsmappe"},
    {"own_layout", "eigenes Layout"},
}};

// A key of config.yaml as the user finds it: "seller.contact_name" gives "Einstellungen ›
// Verkäufer › Ansprechpartner", "pdf.page_source" "Einstellungen › Ausgabe › Rechnungsseite". A key no dialog shows is named as the file's key.
QString settings_field(QStringView key);

}  // namespace tabulon
