#pragma once

#include "excel_reader/excel_recalculation.h"
#include "excel_reader/mapping_proposal.h"
#include "tabulon_gui/mapping_values.h"

#include <QDialog>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tabulon {

class Desktop;
class MappingExtrasForm;
class MappingTermsForm;
class MessageBoxes;
class PreviewPanel;

// The form in which the user says where the invoice data stand in the company's workbook; it
// edits one excel_mapping.yaml. Beside the form, a preview reads a workbook with the mapping as
// it stands in the form, unsaved.
class MappingDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the mapping file and opens the dialog on it (modal, deleted when closed). A file that
    // does not parse is reported; the user may then start from an empty form, and the file is
    // only replaced when the form is saved. Gives the dialog, or nothing when the user declined.
    // The preview's reads recalculate through `automation`, as a conversion does.
    static MappingDialog* open(QWidget* owner, const QString& mapping_path, MessageBoxes& boxes,
                               Desktop& desktop, const QString& workbook_offered,
                               ExcelAutomationFactory automation = default_excel_automation_factory());

    MappingDialog(QWidget* owner, const QString& mapping_path, YAML::Node loaded, MessageBoxes& boxes,
                  Desktop& desktop, const QString& workbook_offered,
                  ExcelAutomationFactory automation = default_excel_automation_factory());

    // Writes the file and closes the dialog; false (dialog open, file as it was) when the form
    // holds a value that cannot be saved or the file cannot be written. Both are reported.
    bool _save();

    // The form as it stands.
    MappingValues values() const;

    // "Mapping vorschlagen": fills the form with what Tabulon proposes for the preview's workbook
    // (after asking, when the form already holds entries), marks each proposed entry with its
    // reason and the unsure ones in colour, and reads the preview again. Without a workbook it
    // asks for one first.
    void _propose();

    // For a company without a mapping of its own: asks at once whether to propose one from the
    // workbook offered, and a yes replaces the form (the shipped template) without a second
    // question; does nothing without a workbook.
    void offer_proposal();

    // "Abbrechen", Esc and the window's close button: with unsaved changes only after the user
    // agreed to discard them.
    void reject() override;

private:
    void _build_content(QWidget* form);
    void _on_mode_change();
    void _show_default_hints();
    void _show_preview();
    // `ask_before_replacing`: false when the user already agreed to a proposal over this form.
    void _propose_into_form(bool ask_before_replacing);
    void _apply_proposal(const MappingProposal& proposal, const QString& workbook);

    QString mapping_path_;
    YAML::Node loaded_;
    MessageBoxes& boxes_;
    Desktop& desktop_;
    QButtonGroup* modes_ = nullptr;
    // In the order of the modes of the form.
    std::array<QRadioButton*, 3> mode_buttons_{};
    QLineEdit* sheet_ = nullptr;
    QLabel* sheet_hint_ = nullptr;
    QLabel* fields_heading_ = nullptr;
    QLabel* mode_hint_ = nullptr;
    // Above the form after a proposal: where it came from and what it left empty.
    QLabel* proposal_summary_ = nullptr;
    QString workbook_offered_;
    std::array<QLineEdit*, HEADER_FIELDS.size()> header_{};
    // Below the header's rate and the tax category while the lines have a rate column.
    QLabel* rate_default_hint_ = nullptr;
    QLabel* category_default_hint_ = nullptr;
    QLineEdit* table_name_ = nullptr;
    QLineEdit* start_row_ = nullptr;
    QLineEdit* end_row_ = nullptr;
    std::array<QLineEdit*, LINE_COLUMNS.size()> columns_{};
    QComboBox* tax_ = nullptr;
    MappingExtrasForm* extras_ = nullptr;
    MappingTermsForm* terms_ = nullptr;
    PreviewPanel* preview_ = nullptr;
};

}  // namespace tabulon
