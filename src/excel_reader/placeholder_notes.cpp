/*
 * Fills the gaps an e-invoice cannot leave open and appends a German note for each to
 * parse_warnings, naming the mapping or settings field that would supply the real value. Of these,
 * only the delivery date is written into the invoice here; the other notes quote the placeholder
 * texts that their wording says will appear in the e-invoice. Each check stands on its own, so any
 * number of notes may be added.
 */
#include "excel_reader/placeholder_notes.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/placeholders.h"
#include "invoice_parser/settings_form.h"

namespace tabulon {

void _note_placeholders(Invoice& invoice)
{
    QStringList& notes = invoice.parse_warnings;
    // The invoice date is used only when neither period bound is set; a period start or a period
    // end alone also prevents it. Without an invoice date, nothing happens.
    if (!invoice.delivery_date && invoice.invoice_date && !invoice.period_start && !invoice.period_end) {
        invoice.delivery_date = invoice.invoice_date;
        notes << QStringLiteral("Kein Lieferdatum angegeben – in der eRechnung steht das Rechnungsdatum (%1) als "
                                "Liefer- und Leistungsdatum; %2 oder den Leistungszeitraum zuordnen, wenn die "
                                "Leistung zu einer anderen Zeit erbracht wurde (BT-72)")
                     .arg(invoice.invoice_date->toString(u"dd.MM.yyyy"), mapping_field_name(u"delivery_date"));
    }
    // Because of trimmed, an address made only of spaces counts as missing.
    if (invoice.buyer.email.trimmed().isEmpty()) {
        notes << QStringLiteral("Keine E-Mail-Adresse des Kunden – in der eRechnung steht „%1“ als seine "
                                "elektronische Adresse; %2 zuordnen (BT-49)")
                     .arg(QString::fromUtf8(PLACEHOLDER_EMAIL), mapping_field_name(u"buyer_email"));
    }
    // Either a Leitweg-ID or an order reference is enough to skip this note.
    if (invoice.leitweg_id.trimmed().isEmpty() && invoice.order_reference.trimmed().isEmpty()) {
        notes << QStringLiteral("Weder Leitweg-ID noch Bestellreferenz – in der eRechnung steht „%1“ als "
                                "Käuferreferenz; für öffentliche Auftraggeber %2 zuordnen, sonst %3 (BT-10)")
                     .arg(QString::fromUtf8(PLACEHOLDER_BUYER_REFERENCE), mapping_field_name(u"leitweg_id"),
                          mapping_field_name(u"order_reference"));
    }
    // The note quotes the invoice number, which the summary line's text carries.
    if (invoice.has_summary_line()) {
        notes << QStringLiteral("Keine Positionen zugeordnet – in der eRechnung steht „Rechnung %1“ als einzige Position "
                                "über den Nettobetrag; für einzelne Positionen unter Mapping › Positionen die Spalten "
                                "zuordnen (BG-25)")
                     .arg(invoice.invoice_number);
    }
    if (invoice.seller.email.trimmed().isEmpty()) {
        notes << QStringLiteral("Keine E-Mail-Adresse des Verkäufers – in der eRechnung steht „%1“ als seine "
                                "elektronische Adresse; unter %2 eintragen (BT-34)")
                     .arg(QString::fromUtf8(SELLER_PLACEHOLDER_EMAIL), settings_field(u"seller.contact_email"));
    }
}

}  // namespace tabulon
