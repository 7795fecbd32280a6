#pragma once

#include <QString>

class QWidget;

namespace tabulon {

// The modal message boxes of the desktop program. Every box has an owner window; tests answer
// the boxes through a scripted implementation and read their titles and texts.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
};

}  // namespace tabulon
