#pragma once

#include <QFrame>

namespace tabulon {

class LogView;

// The card "Protokoll" holding the log view on its dark frame.
class LogCard : public QFrame
{
    Q_OBJECT

public:
    explicit LogCard(QWidget* parent = nullptr);

    LogView* view() const { return view_; }

private:
    LogView* view_;
};

}  // namespace tabulon
