/*
 * Tests PrintedPageCheck::_hints_for_text, which takes a printed page's text, the invoice number,
 * the amount and the currency code, and returns one German hint for each value the page does not
 * show. The cases spell out the matching rules: only whole tokens count, the thousands point is
 * optional, the euro sign or the code may follow, and the amount's sign is not required.
 */
#include "page_source/printed_page_check.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// When both values are missing, the number's hint comes before the amount's.
constexpr char NUMBER_HINT[] = "Das Druckbild zeigt die Rechnungsnummer RE-7 nicht – Arbeitsmappe und Mapping prüfen";
constexpr char AMOUNT_HINT[] = "Das Druckbild zeigt den Zahlbetrag 2.335,90 € nicht – Arbeitsmappe und Mapping prüfen";

TEST(PrintedPageCheck, HintsNameWhatThePageDoesNotShow)
{
    struct Case {
        const char* name;
        QString text;
        QStringList hints;
    };
    // "12.335,90" and "2.335,901" contain the amount but do not count; "RE-70" and "ARE-7" do not
    // count as the number.
    const Case cases[] = {
        {"both shown", u"Rechnung Nr. RE-7\n   Zahlbetrag      2.335,90 €\n"_qs, {}},
        {"amount without thousands point", u"RE-7: zu zahlen 2335,90 EUR"_qs, {}},
        {"amount at the end of a sentence", u"RE-7 Bitte zahlen Sie 2.335,90."_qs, {}},
        {"only a longer amount", u"RE-7 Summe 12.335,90 €"_qs, {QString::fromUtf8(AMOUNT_HINT)}},
        {"only more places", u"RE-7 Summe 2.335,901"_qs, {QString::fromUtf8(AMOUNT_HINT)}},
        {"only a longer number", u"RE-70 2.335,90"_qs, {QString::fromUtf8(NUMBER_HINT)}},
        {"another number before", u"ARE-7 2.335,90"_qs, {QString::fromUtf8(NUMBER_HINT)}},
        {"an empty page", QString(), {QString::fromUtf8(NUMBER_HINT), QString::fromUtf8(AMOUNT_HINT)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The currency code is EUR, yet a page showing "€" also passes.
        EXPECT_EQ(PrintedPageCheck::_hints_for_text(c.text, u"RE-7"_qs, u"2.335,90"_qs, u"EUR"_qs), c.hints);
    }
}

TEST(PrintedPageCheck, ForeignCurrencyIsNamedByItsCodeAndTheSignIsLeftToThePage)
{
    // The page shows 50,00 USD without the minus and passes; when the amount is missing, the hint
    // names the signed amount and the code.
    EXPECT_EQ(PrintedPageCheck::_hints_for_text(u"Gutschrift G-1 über 50,00 USD"_qs, u"G-1"_qs, u"-50,00"_qs, u"USD"_qs),
              QStringList());
    EXPECT_EQ(PrintedPageCheck::_hints_for_text(u"Gutschrift G-1"_qs, u"G-1"_qs, u"-50,00"_qs, u"USD"_qs),
              QStringList{u"Das Druckbild zeigt den Zahlbetrag -50,00 USD nicht – Arbeitsmappe und Mapping prüfen"_qs});
}

}  // namespace
}  // namespace tabulon
