#pragma once

#include "tabulon_gui/message_boxes.h"

namespace tabulon {

// QMessageBox, modal over its owner window, which owns the box while it is open.
class QtMessageBoxes : public MessageBoxes
{
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace tabulon
