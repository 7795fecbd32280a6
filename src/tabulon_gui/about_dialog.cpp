/*
 * Builds the about dialog: an info tab laid out on a grid, then three read-only text tabs filled
 * from the texts in about_texts, with a close button under them. Every widget is created in the
 * constructor and parented through its layout or the tab widget, so the dialog owns them all and
 * keeps no state of its own.
 */
#include "tabulon_gui/about_dialog.h"

#include "tabulon_gui/about_texts.h"
#include "tabulon_gui/app_version.h"
#include "tabulon_gui/form_widgets.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// A label whose font is set through a style sheet from font_style, so each label fixes its own
// point size and weight.
QLabel* label(const QString& text, int points, bool bold)
{
    auto* widget = new QLabel(text);
    widget->setStyleSheet(font_style(points, bold));
    return widget;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* owner)
    : QDialog(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Über Tabulon"));
    setFixedSize(580, 460);
    setStyleSheet(QStringLiteral("AboutDialog { background: #F5F5F7; }"));

    auto* tabs = new QTabWidget;
    tabs->addTab(_info_tab(), QStringLiteral("Info"));
    _add_scroll_tab(tabs, QStringLiteral("Lizenzvertrag"), LICENSE_AGREEMENT_TEXT);
    _add_scroll_tab(tabs, QStringLiteral("Datenschutz"), PRIVACY_TEXT);
    _add_scroll_tab(tabs, QStringLiteral("Open-Source"), OPEN_SOURCE_TEXT);

    auto* close = new QPushButton(QStringLiteral("Schließen"));
    // role is a dynamic property, which a style sheet selector can match.
    close->setProperty("role", "secondary");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
}

QWidget* AboutDialog::_info_tab()
{
    auto* frame = new QWidget;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setVerticalSpacing(3);
    grid->setHorizontalSpacing(12);
    // The title and subtitle span both columns; the labelled entries start on row 2.
    grid->addWidget(label(QStringLiteral("Tabulon"), 13, true), 0, 0, 1, 2);
    auto* subtitle = label(QStringLiteral("ZUGFeRD / XRechnung Converter"), 9, false);
    subtitle->setContentsMargins(0, 2, 0, 16);
    grid->addWidget(subtitle, 1, 0, 1, 2);
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("Version"), APP_VERSION},
        {QStringLiteral("Anbieter"), MAKER},
        {QStringLiteral("Website"), MAKER_WEBSITE},
        {QStringLiteral("Kontakt"), MAKER_CONTACT},
    };
    int row = 2;
    for (const auto& [name, value] : entries) {
        grid->addWidget(label(name + QLatin1Char(':'), 9, true), row, 0);
        auto* shown = label(value, 9, false);
        // Names such as about.Version let code find each value with findChild.
        shown->setObjectName(QStringLiteral("about.") + name);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(shown, row++, 1);
    }
    grid->addWidget(label(RIGHTS_NOTICE, 9, false), row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row below the last one takes the spare height, so the content stays at the top.
    grid->setRowStretch(row, 1);
    return frame;
}

void AboutDialog::_add_scroll_tab(QTabWidget* tabs, const QString& title, const QString& text)
{
    // The text area brings its own scroll bar, linked both ways.
    auto* area = new QPlainTextEdit;
    area->setObjectName(QStringLiteral("about.text.") + title);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long words and unbroken strings wrap at any character, so no horizontal scroll bar is
    // needed.
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QPlainTextEdit { font: 8pt \"Consolas\"; background: #FFFFFF; color: #1D1D1F; padding: 0 10px; }"));
    // The bar is always shown, so the text width does not change when a text is short.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setPlainText(text);
    area->setReadOnly(true);
    tabs->addTab(area, title);
}

}  // namespace tabulon
