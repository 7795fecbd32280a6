/*
 * Shows Qt message boxes for the four kinds of notice. Information and warning texts that
 * LongMessageBox::is_long judges long go into a scrolling LongMessageBox. Shorter texts, and every
 * critical notice, use QMessageBox's static calls. A question offers Yes and No, with Yes as the
 * default button, and is true only when Yes is chosen.
 */
#include "tabulon_gui/qt_message_boxes.h"

#include "tabulon_gui/long_message_box.h"

#include <QMessageBox>

namespace tabulon {

namespace {

// A long list of notes scrolls inside its box, which then still fits the screen.
void show_long(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    LongMessageBox box(icon, title, text, parent);
    // exec() blocks until the box is closed; the box lives on the stack, so it is destroyed right
    // after.
    box.exec();
}

}  // namespace

void QtMessageBoxes::information(QWidget* parent, const QString& title, const QString& text)
{
    if (LongMessageBox::is_long(text))
        show_long(parent, QMessageBox::Information, title, text);
    else
        QMessageBox::information(parent, title, text);
}

void QtMessageBoxes::warning(QWidget* parent, const QString& title, const QString& text)
{
    if (LongMessageBox::is_long(text))
        show_long(parent, QMessageBox::Warning, title, text);
    else
        QMessageBox::warning(parent, title, text);
}

void QtMessageBoxes::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

bool QtMessageBoxes::question(QWidget* parent, const QString& title, const QString& text)
{
    // The box can also be closed without choosing a button; anything other than Yes counts as no.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

}  // namespace tabulon
