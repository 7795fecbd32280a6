#pragma once

#include "tabulon_gui/seller_terms.h"

#include <QWidget>

#include <array>

class QLineEdit;

namespace tabulon {

class EntryTable;

// The seller tab's section "Weitere Angaben nach EN 16931": a heading that folds it open (open
// when the file holds any of its keys, so nothing typed there is hidden), the further rows, the
// identifiers as a table and the tax representative as a group.
class SellerTermsForm : public QWidget
{
    Q_OBJECT

public:
    explicit SellerTermsForm(const SellerTerms& values, QWidget* parent = nullptr);

    SellerTerms values() const;

private:
    std::array<QLineEdit*, SELLER_TERM_FIELDS.size()> fields_{};
    EntryTable* identifiers_ = nullptr;
    std::array<QLineEdit*, TAX_REPRESENTATIVE_FIELDS.size()> tax_representative_{};
};

}  // namespace tabulon
