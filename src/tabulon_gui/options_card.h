#pragma once

#include "tabulon_gui/window_options.h"

#include <QFrame>

class QCheckBox;

namespace tabulon {

// The card "Optionen" with the three stored boxes and the open-after box.
class OptionsCard : public QFrame
{
    Q_OBJECT

public:
    explicit OptionsCard(QWidget* parent = nullptr);

    // Ticks the three stored boxes; the open-after box keeps its state.
    void show_options(const WindowOptions& options);

    QCheckBox* zugferd_box() const { return zugferd_; }
    QCheckBox* xrechnung_box() const { return xrechnung_; }
    QCheckBox* email_box() const { return email_; }
    QCheckBox* open_after_box() const { return open_after_; }

private:
    QCheckBox* zugferd_;
    QCheckBox* xrechnung_;
    QCheckBox* email_;
    QCheckBox* open_after_;
};

}  // namespace tabulon
