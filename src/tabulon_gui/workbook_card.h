#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tabulon {

// The card with the workbook field and its chooser, the worksheet selector and the output folder
// with its chooser.
class WorkbookCard : public QFrame
{
    Q_OBJECT

public:
    explicit WorkbookCard(QWidget* parent = nullptr);

    QLineEdit* excel_field() const { return excel_field_; }
    QComboBox* sheet_combo() const { return sheet_combo_; }
    QLineEdit* output_field() const { return output_field_; }
    QPushButton* browse_excel() const { return browse_excel_; }
    QPushButton* browse_output() const { return browse_output_; }

private:
    QLineEdit* excel_field_;
    QComboBox* sheet_combo_;
    QLineEdit* output_field_;
    QPushButton* browse_excel_;
    QPushButton* browse_output_;
};

}  // namespace tabulon
