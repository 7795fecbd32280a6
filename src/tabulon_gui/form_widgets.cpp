/*
 * Small factories for labels, entries, buttons, separators and foldable sections that give forms
 * the same fonts, spacing and widths. Widths are counted in average character widths of the
 * widget's own font, and looks are set through style sheets or the "role" property.
 */
#include "tabulon_gui/form_widgets.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Pixel spacing between grid columns and rows, and the pixel indent for indented_label.
constexpr int HORIZONTAL_SPACING = 6;
constexpr int VERTICAL_SPACING = 3;
constexpr int FIELD_INDENT = 16;

}  // namespace

QString font_style(int points, bool bold)
{
    // The first arg fills %1 with "bold " or nothing, the second fills %2 with the size. For
    // example, font_style(10, true) gives font: bold 10pt "Segoe UI";.
    return QStringLiteral("font: %1%2pt \"Segoe UI\";").arg(bold ? QStringLiteral("bold ") : QString()).arg(points);
}

QLineEdit* _entry_row(QGridLayout* grid, int row, const QString& label, const QString& initial,
                      const QString& object_name)
{
    auto* text = new QLabel(label);
    auto* entry = new QLineEdit(initial);
    entry->setObjectName(object_name);
    // The buddy lets the label's mnemonic move focus to the entry.
    text->setBuddy(entry);
    set_width_in_characters(entry, 36);
    // Spacing is set on the whole grid on every call, so each row repeats the same values.
    grid->setHorizontalSpacing(HORIZONTAL_SPACING);
    grid->setVerticalSpacing(VERTICAL_SPACING);
    grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(entry, row, 1);
    return entry;
}

QLabel* hint_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The colour is appended to the font rule, forming one style sheet.
    label->setStyleSheet(font_style(8, false) + QStringLiteral(" color: grey;"));
    return label;
}

QLabel* heading_label(const QString& text, int points, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(font_style(points, true));
    return label;
}

QFrame* separator_line()
{
    // Created without a parent; the layout it is added to takes it over.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLineEdit* sized_entry(const QString& text, int characters, const QString& object_name)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(object_name);
    set_width_in_characters(field, characters);
    return field;
}

QLabel* indented_label(const QString& text)
{
    auto* label = new QLabel(text);
    // An indent rather than contents margins: inside the mapping form's scroll area (which has a
    // style sheet) some labels lost their margins and stood flush with the headings.
    label->setIndent(FIELD_INDENT);
    return label;
}

void set_width_in_characters(QWidget* widget, int characters)
{
    // For example, a 7 px average width × 36 characters gives 252 px. It is a minimum only, so the
    // widget can still grow.
    const int width = QFontMetrics(widget->font()).averageCharWidth() * characters;
    widget->setMinimumWidth(width);
}

QPushButton* role_button(const QString& text, const QString& object_name, const char* role, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    // A dynamic property that style sheets can select on.
    button->setProperty("role", role);
    return button;
}

QGridLayout* fold_section(QVBoxLayout* outer, const QString& heading, const QString& object_name, bool open)
{
    auto* fold = new QToolButton;
    fold->setObjectName(object_name);
    fold->setText(heading);
    fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fold->setAutoRaise(true);
    fold->setCheckable(true);
    outer->addWidget(fold, 0, Qt::AlignLeft);
    auto* body = new QWidget;
    outer->addWidget(body);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    // Column 1 takes the spare width, so the fields stretch and the labels keep their size.
    grid->setColumnStretch(1, 1);
    const auto show = [fold, body](bool shown) {
        fold->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(shown);
    };
    QObject::connect(fold, &QToolButton::toggled, body, show);
    fold->setChecked(open);
    // setChecked emits toggled only when the state changes. With open false nothing fires, so show
    // is called directly to set the arrow and visibility in both cases.
    show(open);
    return grid;
}

}  // namespace tabulon
