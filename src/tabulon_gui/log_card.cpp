/*
 * Builds the "Protokoll" card: a title label above a dark frame that holds the LogView. Both carry
 * "role" properties for the style sheet, and the view stretches to fill the card's height.
 */
#include "tabulon_gui/log_card.h"

#include "tabulon_gui/log_view.h"

#include <QBoxLayout>
#include <QLabel>

namespace tabulon {

LogCard::LogCard(QWidget* parent)
    : QFrame(parent)
{
    setProperty("role", "card");
    auto* title = new QLabel(QStringLiteral("Protokoll"), this);
    title->setProperty("role", "card_title");
    auto* dark = new QFrame(this);
    dark->setProperty("role", "log_frame");
    view_ = new LogView(dark);
    auto* dark_layout = new QVBoxLayout(dark);
    dark_layout->setContentsMargins(0, 0, 0, 0);
    // No margins, so the view fills its dark frame completely.
    dark_layout->addWidget(view_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    column->addWidget(title);
    column->addWidget(dark, 1);
}

}  // namespace tabulon
