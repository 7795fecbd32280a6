#pragma once

#include <QDialog>
#include <QString>

class QTabWidget;

namespace tabulon {

// Product information, the end-user agreement, the privacy note and the open-source notices,
// each on a tab. Modal; created anew each time and deleted when closed.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* owner);

private:
    QWidget* _info_tab();
    static void _add_scroll_tab(QTabWidget* tabs, const QString& title, const QString& text);
};

}  // namespace tabulon
