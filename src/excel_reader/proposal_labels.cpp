/*
 * Recognises what the labels and column headings of a sample workbook mean, for proposing a
 * mapping. Text is first brought to one form by normalized_label. header_meanings then matches it
 * against the field word table: exact words first and, only when none fits, long words that open
 * the label. name_meaning compares workbook names with punctuation and umlauts squashed away.
 * vat_label recognises tax labels with an optional rate by pattern, and the remaining predicates
 * tell buyer headings, the end of a line table and payment sentences apart. The word tables are
 * built once, as function statics.
 */
#include "excel_reader/proposal_labels.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tabulon {

namespace {

// One header field: its mapping key, the kind of value expected beside its label, and the labels
// that name it, written as normalized_label leaves them.
struct FieldWords {
    const char* key;
    ValueKind kind;
    QStringList words;
};

// Tried in this order; the first field whose word fits the label and whose value fits its kind
// takes the label.
const std::array<FieldWords, 19>& field_words()
{
    // A word may stand under more than one field, such as "zahlungsziel" under due_date and under
    // payment_terms; header_meanings then returns both in table order, while name_meaning takes
    // the first.
    static const std::array<FieldWords, 19> table{{
        {"invoice_number", ValueKind::Text,
         {"rechnungsnummer", "rechnung nr", "rechnungs-nr", "rechnung-nr", "rechnungsnr", "re-nr", "re nr", "renr",
          "rg-nr", "rg nr", "belegnummer", "beleg-nr", "invoice no", "invoice number", "invoice nr", "invoice #",
          "invoice-no"}},
        {"invoice_date", ValueKind::Date,
         {"rechnungsdatum", "datum", "rechnungs-datum", "belegdatum", "rg-datum", "invoice date", "date", "date of invoice"}},
        {"due_date", ValueKind::Date,
         {"fällig am", "fällig", "fälligkeitsdatum", "fälligkeit", "zahlbar bis", "zahlungsziel", "zahlbar bis zum",
          "due date", "payable by", "due", "payment due"}},
        {"delivery_date", ValueKind::Date,
         {"lieferdatum", "leistungsdatum", "liefertag", "leistungstag", "lieferung am", "delivery date", "date of supply"}},
        {"period", ValueKind::Period,
         {"leistungszeitraum", "abrechnungszeitraum", "zeitraum", "lieferzeitraum", "service period", "billing period",
          "period"}},
        {"order_reference", ValueKind::Text,
         {"bestellnummer", "bestell-nr", "bestellnr", "ihre bestellung", "ihre bestellnummer", "ihre bestell-nr",
          "auftragsnummer", "auftrags-nr", "auftrag", "bestellung", "order no", "order number", "po number", "po",
          "purchase order", "your order", "your reference"}},
        {"payment_terms", ValueKind::Text,
         {"zahlungsbedingungen", "zahlungsbedingung", "zahlungsziel", "konditionen", "payment terms", "terms"}},
        {"buyer_id", ValueKind::Text,
         {"kundennummer", "kunden-nr", "kundennr", "kd-nr", "kd nr", "kunde nr", "kunden nr", "debitor",
          "debitorennummer", "customer no", "customer number", "customer id", "account no"}},
        {"leitweg_id", ValueKind::Text, {"leitweg-id", "leitweg id", "leitwegid", "leitweg", "leitweg-id (bt-10)"}},
        {"buyer_tax_id", ValueKind::Text,
         {"ihre ust-idnr", "ihre ust-id", "ust-idnr kunde", "ust-id kunde", "kunden ust-idnr", "customer vat id",
          "your vat id", "buyer vat id"}},
        {"buyer_name", ValueKind::Text, {"kundenname", "kunde name", "name kunde", "customer name", "client name"}},
        {"buyer_street", ValueKind::Text, {"kunde straße", "kundenstraße", "kunde strasse", "customer street"}},
        {"buyer_postcode_city", ValueKind::Text, {"kunde plz ort", "plz ort", "plz/ort", "kunde plz/ort"}},
        {"buyer_email", ValueKind::Text, {"kunden-e-mail", "e-mail kunde", "kunde e-mail", "kunde email", "customer e-mail", "customer email"}},
        {"buyer_contact", ValueKind::Text, {"ansprechpartner", "z hd", "zu händen", "attn", "contact"}},
        {"net_total", ValueKind::Amount,
         {"netto", "nettobetrag", "summe netto", "netto gesamt", "gesamt netto", "nettosumme", "zwischensumme",
          "summe", "rechnungsbetrag netto", "warenwert", "gesamtbetrag netto", "nettowert", "subtotal", "sub-total",
          "net", "net total", "total net", "net amount"}},
        {"vat_rate", ValueKind::Amount,
         {"mwst-satz", "ust-satz", "steuersatz", "mehrwertsteuersatz", "umsatzsteuersatz", "vat rate", "tax rate"}},
        {"gross_total", ValueKind::Amount,
         {"gesamt", "gesamtbetrag", "brutto", "bruttobetrag", "gesamtsumme", "rechnungsbetrag", "endbetrag",
          "zu zahlen", "zahlbetrag", "summe brutto", "gesamt brutto", "brutto gesamt", "rechnungssumme",
          "gesamtbetrag brutto", "total", "total amount", "amount due", "grand total", "total due", "balance due"}},
        // Placed last: a VAT label is recognised by its own pattern (vat_label), not by words.
        {"vat_amount", ValueKind::Amount, {"mwst-betrag", "ust-betrag", "steuerbetrag", "vat amount", "tax amount"}},
    }};
    // A function-local static, initialised once on the first call and shared by every caller.
    return table;
}

// A line-table column key together with the headings that name it.
struct ColumnWords {
    const char* key;
    QStringList words;
};

const std::array<ColumnWords, 9>& column_words()
{
    // line_column_key returns the first column in this order whose list contains the heading
    // exactly.
    static const std::array<ColumnWords, 9> table{{
        {"position", {"pos", "position", "pos-nr", "posnr", "pos nr", "lfd nr", "nr", "#", "item", "no"}},
        {"description",
         {"bezeichnung", "beschreibung", "artikel", "leistung", "artikelbezeichnung", "leistungsbeschreibung", "text",
          "tätigkeit", "produkt", "ware", "description", "item description", "service", "product"}},
        {"quantity", {"menge", "anzahl", "anz", "stück", "stunden", "std", "qty", "quantity", "hours"}},
        {"unit", {"einheit", "me", "eh", "einh", "unit"}},
        {"article_id", {"artikel-nr", "artikelnummer", "art-nr", "artnr", "art nr", "sku", "item no", "article no"}},
        {"unit_price",
         {"einzelpreis", "ep", "preis", "e-preis", "stückpreis", "preis/einheit", "preis je einheit", "stundensatz",
          "einzel", "unit price", "price", "rate"}},
        {"line_total",
         {"gesamt", "gesamtpreis", "betrag", "summe", "gp", "gesamtbetrag", "netto", "gesamt netto", "positionsbetrag",
          "amount", "total", "line total"}},
        {"vat_rate",
         {"ust %", "mwst %", "ust", "mwst", "steuersatz", "ust-satz", "mwst-satz", "ust-%", "mwst-%", "steuer %",
          "vat %", "vat", "vat rate", "tax %"}},
        {"allowance_percent", {"rabatt %", "rabatt", "nachlass %", "nachlass", "rabatt-%", "discount %", "discount"}},
    }};
    return table;
}

// "Einzelpreis €", "Betrag (EUR)", "Preis netto": the heading without its currency or "netto".
QString without_heading_suffix(const QString& heading)
{
    // Example: "einzelpreis €" loses " €" and matches unit_price, "betrag (eur)" becomes "betrag",
    // and "preis netto" becomes "preis". Only one suffix, at the end, is removed.
    static const QRegularExpression suffix(QStringLiteral("\\s*(\\(?(€|eur|in €|in eur)\\)?|netto|net)$"));
    QString stripped = heading;
    stripped.remove(suffix);
    // A heading that is nothing but a suffix, such as "netto", is kept whole, so it can still
    // match the line_total word "netto".
    return stripped.isEmpty() ? heading : stripped.trimmed();
}

}  // namespace

QString normalized_label(const QString& text)
{
    // Example: "Rechnungs-Nr.:" becomes "rechnungs-nr", and "Re. Nr. :" becomes "re nr".
    QString label = text.toLower();
    label.replace(QChar(0xa0), QLatin1Char(' '));
    label.remove(QLatin1Char('.'));
    label = label.simplified();
    // Repeated and trimmed each time, so "Datum: :" loses both colons.
    while (label.endsWith(QLatin1Char(':'))) {
        label.chop(1);
        label = label.trimmed();
    }
    return label;
}

QList<LabelMeaning> header_meanings(const QString& label)
{
    QList<LabelMeaning> meanings;
    if (label.isEmpty()) {
        return meanings;
    }
    for (const FieldWords& field : field_words()) {
        for (const QString& word : field.words) {
            // Each field adds at most one meaning, but several fields can match the same label.
            // The true flag marks an exact match; the prefix pass below sets it to false.
            if (label == word) {
                meanings.append({QString::fromLatin1(field.key), field.kind, true});
                break;
            }
        }
    }
    // A tax label such as "zzgl. 19% MwSt." (normalized "zzgl 19% mwst") adds vat_amount after any
    // meanings found by word.
    if (vat_label(label)) {
        meanings.append({QStringLiteral("vat_amount"), ValueKind::Amount, true});
    }
    // The prefix pass runs only when nothing matched exactly, so an exact label never also gets
    // looser meanings.
    if (!meanings.isEmpty()) {
        return meanings;
    }
    // "Rechnungsdatum (Leistungsdatum)", "Kundennummer bei uns": a word that opens a longer label.
    for (const FieldWords& field : field_words()) {
        for (const QString& word : field.words) {
            // Only words of at least six characters count, followed by a space: "kundennummer bei
            // uns" gives buyer_id, while "datum der lieferung" gives nothing because "datum" has
            // five characters.
            if (word.size() >= 6 && label.startsWith(word + QLatin1Char(' '))) {
                meanings.append({QString::fromLatin1(field.key), field.kind, false});
                break;
            }
        }
    }
    return meanings;
}

std::optional<QString> name_meaning(const QString& name)
{
    // Both sides are reduced to lowercase letters and digits, with umlauts and ß spelled out:
    // "Rechnungs_Nr" and "rechnungs-nr" both become "rechnungsnr".
    const auto squashed = [](const QString& text) {
        QString letters;
        for (const QChar c : text.toLower()) {
            if (c == u'ä') {
                letters += QStringLiteral("ae");
            } else if (c == u'ö') {
                letters += QStringLiteral("oe");
            } else if (c == u'ü') {
                letters += QStringLiteral("ue");
            } else if (c == u'ß') {
                letters += QStringLiteral("ss");
            } else if (c.isLetterOrNumber()) {
                letters += c;
            }
        }
        return letters;
    };
    const QString wanted = squashed(name);
    // The first field in table order whose squashed word equals the name wins: "Zahlungsziel"
    // gives due_date, because due_date comes before payment_terms.
    for (const FieldWords& field : field_words()) {
        for (const QString& word : field.words) {
            if (squashed(word) == wanted) {
                return QString::fromLatin1(field.key);
            }
        }
    }
    // Bare tax words are checked after the table, so a name that squashes to a field word keeps
    // that field.
    static const QStringList vat_names{QStringLiteral("umsatzsteuer"), QStringLiteral("mehrwertsteuer"),
                                       QStringLiteral("mwst"), QStringLiteral("ust"), QStringLiteral("vat")};
    if (vat_names.contains(wanted)) {
        return QStringLiteral("vat_amount");
    }
    return std::nullopt;
}

std::optional<QString> line_column_key(const QString& heading)
{
    // The heading is tried as written before its stripped form: "gesamt netto" matches as written,
    // while "preis netto" matches only as "preis".
    for (const QString& candidate : {heading, without_heading_suffix(heading)}) {
        for (const ColumnWords& column : column_words()) {
            if (column.words.contains(candidate)) {
                return QString::fromLatin1(column.key);
            }
        }
    }
    return std::nullopt;
}

std::optional<VatLabel> vat_label(const QString& label)
{
    // The tax word, optionally followed by a rate such as "19" or "7,5" with a percent sign, with
    // or without brackets: "mwst (19%)" or "zzgl ust 19 %".
    static const QRegularExpression rate_after(QStringLiteral(
        "^(?:zzgl |zuzüglich |plus |inkl |enthaltene )?(?:mwst|ust|umsatzsteuer|mehrwertsteuer|vat|tax)"
        "(?:\\s*\\(?\\s*([0-9]{1,2}(?:,[0-9]+)?)\\s*%\\s*\\)?)?$"));
    // The rate comes first, as in "19% mwst" or "zzgl 7% ust".
    static const QRegularExpression rate_before(QStringLiteral(
        "^(?:zzgl |zuzüglich |plus |inkl |enthaltene )?([0-9]{1,2}(?:,[0-9]+)?)\\s*%\\s*"
        "(?:mwst|ust|umsatzsteuer|mehrwertsteuer|vat|tax)$"));
    for (const QRegularExpression* pattern : {&rate_after, &rate_before}) {
        const QRegularExpressionMatch match = pattern->match(label);
        if (match.hasMatch()) {
            // Only a comma is accepted as the decimal sign, and the rate stays text, so "7,5" is
            // returned as written; without a rate, the VatLabel holds an empty optional.
            const QString rate = match.captured(1);
            return VatLabel{rate.isEmpty() ? std::nullopt : std::optional<QString>(rate)};
        }
    }
    return std::nullopt;
}

bool is_buyer_label(const QString& label)
{
    // Only exact labels count: "an" alone is a buyer heading, but "an firma" is not.
    static const QStringList words{QStringLiteral("rechnungsempfänger"), QStringLiteral("rechnungsadresse"),
                                   QStringLiteral("empfänger"),          QStringLiteral("kunde"),
                                   QStringLiteral("an"),                 QStringLiteral("auftraggeber"),
                                   QStringLiteral("bill to"),            QStringLiteral("billed to"),
                                   QStringLiteral("invoice to"),         QStringLiteral("customer")};
    return words.contains(label);
}

bool looks_like_label(const QString& text)
{
    const QString label = normalized_label(text);
    // The raw text is checked for a colon before normalization drops it, so "Bemerkung:" counts
    // even though its word means nothing.
    return text.trimmed().endsWith(QLatin1Char(':')) || !header_meanings(label).isEmpty() || is_buyer_label(label);
}

bool ends_line_table(const QString& label)
{
    // Plain totals words end the table, as do tax labels and any label that means a net, gross or
    // tax total, such as "nettobetrag" or "zu zahlen".
    static const QStringList words{QStringLiteral("summe"),    QStringLiteral("zwischensumme"),
                                   QStringLiteral("übertrag"), QStringLiteral("subtotal"),
                                   QStringLiteral("total"),    QStringLiteral("gesamt")};
    if (words.contains(label) || vat_label(label)) {
        return true;
    }
    const QList<LabelMeaning> meanings = header_meanings(label);
    // Prefix meanings count too, since header_meanings returns them when no word matched exactly.
    return std::any_of(meanings.begin(), meanings.end(), [](const LabelMeaning& meaning) {
        return meaning.key == u"net_total" || meaning.key == u"gross_total" || meaning.key == u"vat_amount";
    });
}

bool is_payment_sentence(const QString& label)
{
    static const QRegularExpression sentence(
        QStringLiteral("^(zahlbar (innerhalb|sofort|ohne|binnen|netto|rein)|zahlung (innerhalb|binnen|sofort)|"
                       "bitte (überweisen|zahlen)|payable (within|on receipt|immediately)|payment (within|due within))"));
    // Labels of twelve characters or fewer never count; longer ones must open with one of the
    // phrases, as "zahlbar innerhalb 14 tagen netto" does.
    return label.size() > 12 && sentence.match(label).hasMatch();
}

}  // namespace tabulon
