#include "tabulon_gui/form_widgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tabulon {

namespace {

const QString FORM_FONT = QStringLiteral("Segoe UI");
constexpr int HORIZONTAL_SPACING = 6;
constexpr int VERTICAL_SPACING = 3;

}  // namespace

QLineEdit* _entry_row(QGridLayout* grid, int row, const QString& label, const QString& initial,
                      const QString& object_name)
{
    auto* text = new QLabel(label);
    auto* entry = new QLineEdit(initial);
    entry->setObjectName(object_name);
    text->setBuddy(entry);
    set_width_in_characters(entry, 36);
    grid->setHorizontalSpacing(HORIZONTAL_SPACING);
    grid->setVerticalSpacing(VERTICAL_SPACING);
    grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(entry, row, 1);
    return entry;
}

QLabel* hint_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(FORM_FONT, 8);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: grey;"));
    return label;
}

QLabel* heading_label(const QString& text, int points, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(FORM_FONT, points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

void set_width_in_characters(QWidget* widget, int characters)
{
    const int width = QFontMetrics(widget->font()).averageCharWidth() * characters;
    widget->setMinimumWidth(width);
}

}  // namespace tabulon
