#pragma once

#include "tabulon_gui/mapping_preview.h"
#include "tabulon_gui/mapping_values.h"

#include <QString>
#include <QWidget>

#include <yaml-cpp/yaml.h>

#include <functional>

class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

namespace tabulon {

class Desktop;
class PreviewLinesModel;

// The preview beside the mapping form: which workbook, and what Tabulon would put into the
// e-invoice when it read that workbook with the form's mapping as it stands. An empty field is
// marked together with the cell or name it was read from, so the user sees what to fix.
class PreviewPanel : public QWidget
{
    Q_OBJECT

public:
    // `form` gives the form's values at the moment of each refresh; `loaded` is the mapping file
    // as the dialog read it (for the keys the form does not show). The seller data come from
    // `config_path`, as in a conversion.
    PreviewPanel(Desktop& desktop, QString config_path, const QString& workbook_offered,
                 std::function<MappingValues()> form, YAML::Node loaded,
                 ExcelAutomationFactory automation = default_excel_automation_factory(), QWidget* parent = nullptr);

    // Reads the chosen workbook again with the form as it stands now.
    void refresh();

    // The workbook the preview reads, as entered; empty when none is chosen.
    QString workbook() const;

    // Asks for a workbook through the file chooser and, when one is chosen, reads it.
    void choose_workbook();

private:
    void _show(const PreviewOutcome& outcome);
    void _show_error(const QString& text);

    Desktop& desktop_;
    QString config_path_;
    std::function<MappingValues()> form_;
    YAML::Node loaded_;
    MappingPreview reader_;
    QLineEdit* workbook_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* fields_ = nullptr;
    QTableView* lines_view_ = nullptr;
    PreviewLinesModel* lines_ = nullptr;
    QLabel* warnings_ = nullptr;
};

}  // namespace tabulon
