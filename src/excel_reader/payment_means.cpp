/*
 * Fills the invoice's payment means from mapped cells through the given lookup, overriding
 * configured values and appending German warnings to parse_warnings. A payment code given as text
 * is translated by payment_means_code. Card numbers are reduced to their digits and then cut to
 * their last digits when they are long.
 */
#include "excel_reader/payment_means.h"

#include "excel_reader/cell_conversion.h"
#include "invoice_parser/payment_code.h"

namespace tabulon {

namespace {

// A card number beyond this many digits is a full one, of which only the end may be written.
constexpr qsizetype MOST_CARD_DIGITS = 6;
// This is the number of digits kept when a card number is cut, and also the fewest digits a short
// number may have without a warning.
constexpr qsizetype FEWEST_CARD_DIGITS = 4;

QString digits_of(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        // Spaces, dashes and other separators are dropped, so "1234 5678" yields "12345678".
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits;
}

}  // namespace

void read_payment_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    PaymentMeans& means = invoice.payment_means;
    const QString given = _str(lookup(u"payment_means_code"));
    if (!given.isEmpty()) {
        // For an unknown text, means.code keeps its configured value, and the warning quotes that
        // kept code.
        const QString code = payment_means_code(given);
        if (code.isEmpty()) {
            invoice.parse_warnings << QStringLiteral("Zahlungsart „%1“ in %2 ist unbekannt – die eRechnung nennt die "
                                                     "Zahlungsart %3 aus der Konfiguration.")
                                          .arg(given, location(u"payment_means_code"), means.code);
        } else {
            means.code = code;
        }
    }
    means.mandate_reference = _str(lookup(u"mandate_reference"));
    // Spaces are removed, so an account number written in groups is stored as one string.
    means.debited_account = _str(lookup(u"debited_account")).remove(u' ');
    means.card_holder = _str(lookup(u"card_holder"));
    const QString card = digits_of(_str(lookup(u"card_number")));
    // Example: "1234 5678 9012 3456" gives 16 digits, more than six, so only "3456" is stored and
    // the warning shows it.
    if (card.size() > MOST_CARD_DIGITS) {
        means.card_number = card.right(FEWEST_CARD_DIGITS);
        invoice.parse_warnings << QStringLiteral("Kartennummer in %1 ist vollständig – in die eRechnung kommen nur die "
                                                 "letzten %2 Ziffern (…%3); bitte in Excel nur diese eintragen.")
                                      .arg(location(u"card_number"), QString::number(FEWEST_CARD_DIGITS),
                                           means.card_number);
    } else {
        // Four to six digits are kept as they are; an empty cell stores an empty number without a
        // warning.
        means.card_number = card;
        if (!card.isEmpty() && card.size() < FEWEST_CARD_DIGITS) {
            invoice.parse_warnings << QStringLiteral("Kartennummer in %1 hat weniger als %2 Ziffern – bitte die "
                                                     "letzten 4 bis 6 Ziffern der Karte eintragen.")
                                          .arg(location(u"card_number"), QString::number(FEWEST_CARD_DIGITS));
        }
    }
}

}  // namespace tabulon
