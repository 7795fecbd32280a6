#include "invoice_parser/settings_form.h"

namespace tabulon {

QString settings_field(QStringView key)
{
    constexpr QStringView seller_prefix = u"seller.";
    if (key.startsWith(seller_prefix)) {
        const QStringView seller_key = key.mid(seller_prefix.size());
        for (const FormField& field : SELLER_FIELDS) {
            if (seller_key == QLatin1String(field.key)) {
                return QStringLiteral("Einstellungen › Verkäufer › %1").arg(form_field_name(field.label));
            }
        }
    }
    return QStringLiteral("config.yaml › %1").arg(key);
}

}  // namespace tabulon
