#pragma once

#include "tabulon_gui/mapping_extras.h"

#include <QString>
#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;

namespace tabulon {

class EntryTable;

// The entries of the mapping dialog under "Weitere Angaben": one per key of MappingExtras, in the
// style of the basic form and under its mode rules.
class MappingExtrasForm : public QWidget
{
    Q_OBJECT

public:
    explicit MappingExtrasForm(const MappingExtras& values, QWidget* parent = nullptr);

    MappingExtras values() const;

    // Header fields, line columns and discount rows read nothing in the keyword scan; their
    // entries are then disabled and keep their texts, like the basic ones.
    void set_mode(const QString& mode);

    // The exemption reason and code of the invoice's category are not kept with "S".
    void set_tax_code(const QString& code);

private:
    std::array<QLineEdit*, MORE_HEADER_FIELDS.size()> header_{};
    std::array<QLineEdit*, MORE_LINE_COLUMNS.size()> line_columns_{};
    QLineEdit* rows_table_ = nullptr;
    QLineEdit* rows_start_ = nullptr;
    QLineEdit* rows_end_ = nullptr;
    std::array<QLineEdit*, ALLOWANCE_CHARGE_COLUMNS.size()> rows_columns_{};
    QComboBox* document_type_ = nullptr;
    EntryTable* notes_ = nullptr;
    QLineEdit* exemption_reason_ = nullptr;
    QLineEdit* exemption_code_ = nullptr;
    EntryTable* exemptions_ = nullptr;
};

}  // namespace tabulon
