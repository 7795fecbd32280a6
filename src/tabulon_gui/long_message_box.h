#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

namespace tabulon {

// A message box for texts too long for QMessageBox, which grows past the screen: the icon, the
// text in a read-only field that scrolls inside the box (and can be selected and copied), and
// "OK". The box never grows beyond two thirds of the screen.
class LongMessageBox : public QDialog
{
    Q_OBJECT

public:
    LongMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent = nullptr);

    // Whether `text` needs this box rather than a QMessageBox.
    static bool is_long(const QString& text);
};

}  // namespace tabulon
