#pragma once

#include "einvoice_reader/received_invoice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// What the UBL and the CII reader share once an element's text is in hand: how a value of the
// file becomes a field of the model, and the note for what has no field.

// A UBL note with its subject code in front ("#ADU#text").
DocumentNote note_with_subject(const QString& text);

// The buyer reference (BT-10) as the model keeps it: our writers put the order reference or
// "keine" there when the invoice has no Leitweg-ID.
QString buyer_reference_as_leitweg_id(const QString& buyer_reference, const QString& order_reference);

// "id (file, description)" with what is there.
QString attachment_name(const QString& id, const QString& file, const QString& description);

// The non-empty address lines, joined by ", ": the model has one street line.
QString joined_address_lines(const QStringList& lines);

// The electronic address (BT-34, BT-49): an e-mail address stands in for a missing contact
// e-mail; our writers' placeholders are no address; any other scheme is noted.
void take_endpoint(Party& party, const QString& endpoint, const QString& scheme, const QString& role,
                   QStringList& unheld);

// The seller's accounts: the first into the invoice's own fields, the others after it; a holder
// that is the seller's name is left empty, as the model keeps it.
void take_accounts(Invoice& invoice, const QList<PaymentAccount>& accounts);

// The payment terms with their Skonto lines taken apart; a second Skonto is noted.
void take_payment_terms(Invoice& invoice, const QString& text, QStringList& unheld);

// The model's totals from the stated ones: net total, VAT, gross, prepaid and rounding.
void take_stated_totals(ReceivedInvoice& received);

// The line's text: the item name (BT-153), or the description (BT-154) where it is the name's
// longer form, as our writers cut it; a description beside another name is noted.
QString line_description(const QString& name, const QString& description, const QString& position,
                         QStringList& unheld);

// A price for more than one unit (BT-149) is noted: the model's price is per unit.
void take_price_base(LineItem& line, const std::optional<Decimal>& base_quantity, const QString& position,
                     QStringList& unheld);

// An invoice without lines (the profiles MINIMUM and BASIC WL) gets one line per stated VAT
// group, over that group's net amount before document allowances and charges, so that the page
// and the model's breakdown show the rates the file states; without a breakdown either (MINIMUM)
// it keeps the summary line over its net total at the rate its VAT and net sums give. A note says
// which.
void add_group_lines(ReceivedInvoice& received);

// The invoice's category and rate from the first VAT group, and each group's exemption reason.
void settle_invoice_category(ReceivedInvoice& received);

}  // namespace tabulon
