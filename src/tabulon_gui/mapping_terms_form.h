#pragma once

#include "tabulon_gui/mapping_terms.h"

#include <QDir>
#include <QWidget>

#include <array>

class QLineEdit;

namespace tabulon {

class Desktop;
class EntryTable;

// The mapping dialog's section "Angaben nach EN 16931": a heading that folds it open (open when
// the file uses any of its keys), the header fields in groups, the line columns, and the
// supporting documents with a button that picks a file. A file inside the mapping's folder is
// named relative to it, so that the company folder can move.
class MappingTermsForm : public QWidget
{
    Q_OBJECT

public:
    MappingTermsForm(const MappingTerms& values, Desktop& desktop, const QDir& mapping_folder,
                     QWidget* parent = nullptr);

    MappingTerms values() const;

    // Header fields and line columns read nothing in the keyword scan; their entries are then
    // disabled and keep their texts.
    void set_mode(const QString& mode);

private:
    void _choose_attachment();

    Desktop& desktop_;
    QDir mapping_folder_;
    std::array<QLineEdit*, TERM_HEADER_FIELDS.size()> header_{};
    std::array<QLineEdit*, TERM_LINE_COLUMNS.size()> line_columns_{};
    EntryTable* attachments_ = nullptr;
};

}  // namespace tabulon
