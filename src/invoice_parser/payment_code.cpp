/*
 * Turns a cell or config text into a UNTDID 4461 payment code, sorts codes into transfer, direct
 * debit and card, and lists the seller's accounts for a transfer. payment_means_code tries ZZZ,
 * then a number, then a German name, in that order. payment_accounts builds its list from the
 * invoice's main account fields and `further_accounts`.
 */
#include "invoice_parser/payment_code.h"

#include "invoice_parser/decimal.h"

#include <QHash>
#include <QRegularExpression>

namespace tabulon {

QString payment_means_code(const QString& text)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("überweisung"), QStringLiteral("58")},
        {QStringLiteral("sepa-überweisung"), QStringLiteral("58")},
        {QStringLiteral("lastschrift"), QStringLiteral("59")},
        {QStringLiteral("sepa-lastschrift"), QStringLiteral("59")},
        {QStringLiteral("karte"), QStringLiteral("48")},
        {QStringLiteral("kartenzahlung"), QStringLiteral("48")},
        {QStringLiteral("kreditkarte"), QStringLiteral("54")},
        {QStringLiteral("debitkarte"), QStringLiteral("55")},
        {QStringLiteral("girocard"), QStringLiteral("55")},
        {QStringLiteral("bar"), QStringLiteral("10")},
        {QStringLiteral("barzahlung"), QStringLiteral("10")},
    };
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("ZZZ"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("ZZZ");
    }
    // Any text that parses as a number is settled here and never reaches the names. normalized
    // drops trailing zeros: "59.0" becomes 59, whose text "59" matches. "-5" or "1234" fail the
    // pattern and give empty text.
    if (const std::optional<Decimal> number = Decimal::parse(trimmed)) {
        static const QRegularExpression code(QStringLiteral("\\A[0-9]{1,3}\\z"));
        const QString whole = number->normalized().to_string();
        return code.match(whole).hasMatch() ? whole : QString();
    }
    // Lower-casing lets "Überweisung" match "überweisung"; a name not in the table gives an empty
    // QString.
    return names.value(trimmed.toLower());
}

bool is_credit_transfer(const QString& code)
{
    return code == u"30" || code == u"42" || code == u"58";
}

bool is_direct_debit(const QString& code)
{
    return code == u"59";
}

bool is_card_payment(const QString& code)
{
    return code == u"48" || code == u"54" || code == u"55";
}

QList<PaymentAccount> payment_accounts(const Invoice& invoice)
{
    QList<PaymentAccount> accounts = invoice.further_accounts;
    // A blank IBAN adds no main account, so the list is then only the further accounts, possibly
    // none.
    if (!invoice.iban.trimmed().isEmpty()) {
        accounts.prepend({invoice.iban, invoice.bic, invoice.bank, invoice.account_holder});
    }
    // This fills in the prepended main account as well as the further ones; a blank seller name
    // leaves the holder blank.
    for (PaymentAccount& account : accounts) {
        if (account.holder.trimmed().isEmpty()) {
            account.holder = invoice.seller.name.trimmed();
        }
    }
    return accounts;
}

}  // namespace tabulon
