#pragma once

#include "invoice_parser/invoice.h"
#include "invoice_parser/settings_form.h"

#include <QList>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

namespace tabulon {

// What the seller tab's section "Weitere Angaben nach EN 16931" shows of config.yaml's `seller`:
// trading name, further address lines, schemes, legal information, the electronic address, the
// further identifiers and the tax representative. Texts as typed; the section owns only these
// keys, and every other key (also inside an identifier or the tax representative) stays.
struct SellerTerms {
    // In the order of SELLER_TERM_FIELDS.
    std::array<QString, SELLER_TERM_FIELDS.size()> fields;
    // `identifiers` in the order of the file; an entry written as a single value is its id.
    QList<SchemedId> identifiers;
    // `tax_representative`, in the order of TAX_REPRESENTATIVE_FIELDS.
    std::array<QString, TAX_REPRESENTATIVE_FIELDS.size()> tax_representative;

    static SellerTerms from_seller(const YAML::Node& seller);

    bool is_empty() const;
    bool operator==(const SellerTerms& other) const;

    // Why these values cannot be saved, as a German sentence naming the field; empty when they
    // can. An identifier with a scheme but no id would be dropped by every reader.
    QString input_problem() const;

    // Writes into the seller section: a filled entry sets its key, an emptied one removes it; a
    // tax representative without any entry removes the whole `tax_representative`. Identifiers
    // that are unchanged stay as written.
    void write_to(YAML::Node& seller) const;
};

}  // namespace tabulon
