/*
 * Builds the card that holds the workbook field, the worksheet selector and the output folder
 * field, each with a label and the two fields with a chooser button, in a three-column grid. The
 * widgets are created in the constructor's initialiser list, parented to the card, and given out
 * by the accessors in the header.
 */
#include "tabulon_gui/workbook_card.h"

#include "tabulon_gui/sheet_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tabulon {

namespace {

QLabel* card_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The role is a dynamic property that a style sheet can select on.
    label->setProperty("role", "card_label");
    return label;
}

QPushButton* secondary_button(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // The object name tells apart the two buttons, which carry the same text.
    button->setObjectName(name);
    button->setProperty("role", "secondary");
    return button;
}

}  // namespace

WorkbookCard::WorkbookCard(QWidget* parent)
    : QFrame(parent)
    , excel_field_(new QLineEdit(this))
    , sheet_combo_(new QComboBox(this))
    , output_field_(new QLineEdit(this))
    , browse_excel_(secondary_button(QStringLiteral("Auswählen …"), QStringLiteral("browse_excel"), this))
    , browse_output_(secondary_button(QStringLiteral("Auswählen …"), QStringLiteral("browse_output"), this))
{
    setProperty("role", "card");
    excel_field_->setObjectName(QStringLiteral("excel_field"));
    sheet_combo_->setObjectName(QStringLiteral("sheet_combo"));
    // Starts with ALL_SHEETS alone, the entry SheetList::choose always puts first, before any
    // workbook is chosen.
    sheet_combo_->addItem(ALL_SHEETS);
    sheet_combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    output_field_->setObjectName(QStringLiteral("output_field"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Only the middle column stretches, so the fields take the spare width while labels and
    // buttons keep their size.
    grid->setColumnStretch(1, 1);
    grid->addWidget(card_label(QStringLiteral("Excel-Datei"), this), 0, 0);
    grid->addWidget(excel_field_, 0, 1);
    grid->addWidget(browse_excel_, 0, 2);
    grid->addWidget(card_label(QStringLiteral("Tabellenblatt"), this), 1, 0);
    // Aligned left so the combo box keeps its content-fitted width instead of filling the column.
    grid->addWidget(sheet_combo_, 1, 1, Qt::AlignLeft);
    grid->addWidget(card_label(QStringLiteral("Ausgabe-Ordner"), this), 2, 0);
    grid->addWidget(output_field_, 2, 1);
    grid->addWidget(browse_output_, 2, 2);
}

}  // namespace tabulon
