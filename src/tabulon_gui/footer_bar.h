#pragma once

#include <QFrame>

namespace tabulon {

// The grey band at the bottom: the version and the link "Über & Rechtliches".
class FooterBar : public QFrame
{
    Q_OBJECT

public:
    explicit FooterBar(QWidget* parent = nullptr);

signals:
    void about_clicked();
};

}  // namespace tabulon
