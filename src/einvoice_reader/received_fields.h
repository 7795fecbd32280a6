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

// A supporting document (BG-24) with the bytes of its embedded file, which the file gives in
// base64, and its name in the received invoice's list of attachments.
void take_supporting_document(ReceivedInvoice& received, SupportingDocument document, const QString& base64);

// The electronic address (BT-34, BT-49). Our writers' placeholders and the contact e-mail
// repeated there under scheme EM are what the model keeps as an empty address; an e-mail address
// stands in for a missing contact e-mail.
void take_endpoint(Party& party, const QString& endpoint, const QString& scheme);

// The VAT point date code (BT-8) as the model keeps it, UNTDID 2005, from CII's UNTDID 2475.
QString tax_point_code_from_cii(const QString& code);

// The seller's accounts: the first into the invoice's own fields, the others after it; a holder
// that is the seller's name is left empty, as the model keeps it.
void take_accounts(Invoice& invoice, const QList<PaymentAccount>& accounts);

// The payment terms with their Skonto lines taken apart; a second Skonto is noted.
void take_payment_terms(Invoice& invoice, const QString& text, QStringList& unheld);

// The model's totals from the stated ones: net total, VAT, gross, prepaid and rounding.
void take_stated_totals(ReceivedInvoice& received);

// The line's text (BT-153) and the item's description (BT-154). A description that starts with
// a name cut at the writers' length is the line's text in full, as the UBL writer states it.
void take_line_description(LineItem& line, const QString& name, const QString& description);

// An invoice without lines (the profiles MINIMUM and BASIC WL) gets one line per stated VAT
// group, over that group's net amount before document allowances and charges, so that the page
// and the model's breakdown show the rates the file states; without a breakdown either (MINIMUM)
// it keeps the summary line over its net total at the rate its VAT and net sums give. A note says
// which.
void add_group_lines(ReceivedInvoice& received);

// The invoice's category and rate from the first VAT group, and each group's exemption reason.
void settle_invoice_category(ReceivedInvoice& received);

}  // namespace tabulon
