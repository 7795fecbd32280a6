/*
 * Reads, compares, checks and writes the seller's further EN 16931 terms in a YAML seller node.
 * from_seller turns the node into plain texts and identifier pairs, and the form edits those
 * values. input_problem is checked before write_to puts them back. Keys the section doesn't own
 * are never touched. Identifiers are compared with what the file already holds, so an unchanged
 * list is not rewritten.
 */
#include "tabulon_gui/seller_terms.h"

#include "tabulon_gui/mapping_keys.h"

#include <algorithm>

namespace tabulon {

namespace {

// An absent or non-sequence node yields an empty list. A map entry gives its id and scheme; a
// plain value is taken as the id with no scheme, so "- DE123" reads as {DE123, ""}.
QList<SchemedId> read_identifiers(const YAML::Node& node)
{
    QList<SchemedId> identifiers;
    if (!node.IsDefined() || !node.IsSequence()) {
        return identifiers;
    }
    for (const YAML::Node& entry : node) {
        const SchemedId identifier = entry.IsMap() ? SchemedId{read_text(entry["id"]), read_text(entry["scheme"])}
                                                   : SchemedId{read_text(entry), QString()};
        // The table leaves out rows without any text; so does the file's reading of them.
        if (!identifier.id.isEmpty() || !identifier.scheme.isEmpty()) {
            identifiers.append(identifier);
        }
    }
    return identifiers;
}

// Equal only at the same length with the same id and scheme at each position; order counts, and
// texts are compared untrimmed.
bool same_identifiers(const QList<SchemedId>& a, const QList<SchemedId>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SchemedId& x, const SchemedId& y) { return x.id == y.id && x.scheme == y.scheme; });
}

template <std::size_t N>
bool all_blank(const std::array<QString, N>& texts)
{
    // Whitespace-only texts count as blank.
    return std::all_of(texts.begin(), texts.end(), [](const QString& text) { return text.trimmed().isEmpty(); });
}

// Entries are written trimmed: a blank left behind in an identifier makes it another identifier.
template <std::size_t N>
std::array<QString, N> trimmed(const std::array<QString, N>& texts)
{
    std::array<QString, N> result;
    std::transform(texts.begin(), texts.end(), result.begin(), [](const QString& text) { return text.trimmed(); });
    return result;
}

}  // namespace

SellerTerms SellerTerms::from_seller(const YAML::Node& seller)
{
    SellerTerms terms;
    terms.fields = read_keys(seller, SELLER_TERM_FIELDS);
    terms.identifiers = read_identifiers(seller[SELLER_IDENTIFIERS.key]);
    terms.tax_representative = read_keys(read_section(seller, TAX_REPRESENTATIVE.key), TAX_REPRESENTATIVE_FIELDS);
    return terms;
}

bool SellerTerms::is_empty() const
{
    return all_blank(fields) && identifiers.isEmpty() && all_blank(tax_representative);
}

// Fields are compared as exact texts, not trimmed: " A" and "A" differ.
bool SellerTerms::operator==(const SellerTerms& other) const
{
    return fields == other.fields && same_identifiers(identifiers, other.identifiers)
        && tax_representative == other.tax_representative;
}

QString SellerTerms::input_problem() const
{
    // Returns at the first identifier that has a scheme but a blank id; later problems are not
    // reported.
    for (const SchemedId& identifier : identifiers) {
        if (identifier.id.trimmed().isEmpty() && !identifier.scheme.trimmed().isEmpty()) {
            return QStringLiteral("Im Reiter „Verkäufer“ fehlt unter „%1“ zum Schema „%2“ die Kennung.")
                .arg(form_field_name(SELLER_IDENTIFIERS.label), identifier.scheme.trimmed());
        }
    }
    return {};
}

void SellerTerms::write_to(YAML::Node& seller) const
{
    // Fields go through write_keys trimmed.
    write_keys(seller, SELLER_TERM_FIELDS, trimmed(fields));

    // The form's list is compared with the file's own reading of the key. When nothing changed,
    // the original entries stay exactly as written, including plain values.
    if (!same_identifiers(identifiers, read_identifiers(seller[SELLER_IDENTIFIERS.key]))) {
        YAML::Node list(YAML::NodeType::Sequence);
        for (const SchemedId& identifier : identifiers) {
            // Rows with a blank id are left out of the rewritten list.
            if (identifier.id.trimmed().isEmpty()) {
                continue;
            }
            YAML::Node entry(YAML::NodeType::Map);
            write_or_remove(entry, "id", identifier.id.trimmed());
            write_or_remove(entry, "scheme", identifier.scheme.trimmed());
            list.push_back(entry);
        }
        // If every row was dropped, the key is removed instead of writing an empty list.
        if (list.size() == 0) {
            seller.remove(SELLER_IDENTIFIERS.key);
        } else {
            seller[SELLER_IDENTIFIERS.key] = list;
        }
    }

    // A representative with only blank entries removes the whole section; otherwise only its owned
    // keys are written into the existing or new section.
    if (all_blank(tax_representative)) {
        seller.remove(TAX_REPRESENTATIVE.key);
    } else {
        YAML::Node representative = section_for_update(seller, TAX_REPRESENTATIVE.key);
        write_keys(representative, TAX_REPRESENTATIVE_FIELDS, trimmed(tax_representative));
    }
}

}  // namespace tabulon
