#include "invoice_parser/settings_form.h"

namespace tabulon {

QString settings_field(QStringView key)
{
    constexpr QStringView seller_prefix = u"seller.";
    if (key.startsWith(seller_prefix)) {
        if (const auto name = form_field_name_of(SELLER_FIELDS, key.mid(seller_prefix.size()))) {
            return QStringLiteral("Einstellungen › Verkäufer › %1").arg(*name);
        }
    }
    if (key == u"pdf.page_source") {
        return QStringLiteral("Einstellungen › Ausgabe › %1").arg(form_field_name(PAGE_SOURCE_LABEL));
    }
    return QStringLiteral("config.yaml › %1").arg(key);
}

}  // namespace tabulon
