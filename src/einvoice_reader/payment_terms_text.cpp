/*
 * Splits payment terms text into its structured Skonto lines and the free text around them. Each
 * line is tested with skonto_of: the first match becomes cash_discount, later matches are kept as
 * trimmed text in further_discounts, and all other lines stay in terms in their order.
 */
#include "einvoice_reader/payment_terms_text.h"

#include <QRegularExpression>

namespace tabulon {

namespace {

std::optional<CashDiscount> skonto_of(const QString& line)
{
    // The whole trimmed line must match. Days are an integer, the percentage may have a fraction,
    // and the optional base amount may be negative; "#SKONTO#TAGE=14#PROZENT=2.00#" gives 14 days,
    // 2.00 percent and no base.
    static const QRegularExpression skonto(
        QStringLiteral(R"(^#SKONTO#TAGE=(\d+)#PROZENT=(\d+(?:\.\d+)?)#(?:BASISBETRAG=(-?\d+(?:\.\d+)?)#)?$)"));
    const QRegularExpressionMatch match = skonto.match(line.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    CashDiscount discount;
    discount.days = match.captured(1).toLongLong();
    discount.percentage = Decimal::from_string(match.captured(2));
    // The base group is optional; without it base_amount keeps its default.
    if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
        discount.base_amount = Decimal::from_string(match.captured(3));
    }
    return discount;
}

}  // namespace

PaymentTermsText read_payment_terms(const QString& text, const OptionalDate& due_date)
{
    PaymentTermsText read;
    QStringList free_lines;
    for (const QString& line : text.split(u'\n')) {
        if (const std::optional<CashDiscount> discount = skonto_of(line)) {
            if (read.cash_discount) {
                read.further_discounts << line.trimmed();
            } else {
                read.cash_discount = discount;
            }
        } else {
            free_lines << line;
        }
    }
    // Drops trailing blank lines, e.g. "Zahlbar sofort\n#SKONTO#…#\n" leaves ["Zahlbar sofort",
    // ""] and then just "Zahlbar sofort"; leading blank lines stay.
    while (!free_lines.isEmpty() && free_lines.last().trimmed().isEmpty()) {
        free_lines.removeLast();
    }
    read.terms = free_lines.join(u'\n');
    // Only an exact match of the whole remaining text is cleared: with due date 15.02.2025, terms
    // "Fällig am 15.02.2025" become empty.
    if (due_date && read.terms == QStringLiteral("Fällig am ") + due_date->toString(u"dd.MM.yyyy")) {
        read.terms.clear();
    }
    return read;
}

}  // namespace tabulon
