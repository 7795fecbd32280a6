/*
 * Maps a config.yaml key to the path a user follows in the settings dialog, built from the row
 * labels of the header's tables. A key no row shows is named as the file's key. seller_field
 * searches the seller tab's main rows, then the foldable terms section, the identifiers table and
 * the tax representative group, in that order.
 */
#include "invoice_parser/settings_form.h"

namespace tabulon {

namespace {

// The name of a seller key under the tab "Verkäufer" without its prefix; empty when the tab
// does not show it.
QString seller_field(QStringView key)
{
    if (const auto name = form_field_name_of(SELLER_FIELDS, key)) {
        return *name;
    }
    // Rows of the foldable section are named under its heading; the main rows above stand directly
    // under the tab.
    const QString section = form_field_name(SELLER_TERMS_HEADING) + QStringLiteral(" › ");
    if (const auto name = form_field_name_of(SELLER_TERM_FIELDS, key)) {
        return section + *name;
    }
    if (key == QLatin1String(SELLER_IDENTIFIERS.key)) {
        return section + form_field_name(SELLER_IDENTIFIERS.label);
    }
    const QString representative = section + form_field_name(TAX_REPRESENTATIVE.label);
    if (key == QLatin1String(TAX_REPRESENTATIVE.key)) {
        return representative;
    }
    // The representative's own rows use keys such as "tax_representative.tax_id", looked up after
    // the prefix.
    const QString representative_prefix = QString::fromLatin1(TAX_REPRESENTATIVE.key) + u'.';
    if (key.startsWith(representative_prefix)) {
        if (const auto name = form_field_name_of(TAX_REPRESENTATIVE_FIELDS, key.mid(representative_prefix.size()))) {
            return representative + QStringLiteral(" › ") + *name;
        }
    }
    // Empty text makes settings_field fall back to the file's key.
    return {};
}

}  // namespace

QString settings_field(QStringView key)
{
    constexpr QStringView seller_prefix = u"seller.";
    if (key.startsWith(seller_prefix)) {
        // Only a seller key that a row shows gets the dialog path; "seller.further_accounts" ends
        // as "config.yaml › seller.further_accounts".
        if (const QString name = seller_field(key.mid(seller_prefix.size())); !name.isEmpty()) {
            return QStringLiteral("Einstellungen › Verkäufer › %1").arg(name);
        }
    }
    if (key == u"pdf.page_source") {
        return QStringLiteral("Einstellungen › Ausgabe › %1").arg(form_field_name(PAGE_SOURCE_LABEL));
    }
    return QStringLiteral("config.yaml › %1").arg(key);
}

}  // namespace tabulon
