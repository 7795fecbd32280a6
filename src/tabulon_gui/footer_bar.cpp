#include "tabulon_gui/footer_bar.h"

#include "tabulon_gui/app_version.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tabulon {

FooterBar::FooterBar(QWidget* parent)
    : QFrame(parent)
{
    setProperty("role", "footer");
    auto* version = new QLabel(QStringLiteral("Version ") + APP_VERSION, this);
    version->setProperty("role", "caption");
    // A flat button, so that the link can be reached with the keyboard as well.
    auto* link = new QPushButton(QStringLiteral("Über && Rechtliches"), this);
    link->setObjectName(QStringLiteral("about_link"));
    link->setProperty("role", "link");
    link->setCursor(Qt::PointingHandCursor);
    link->setFlat(true);
    connect(link, &QPushButton::clicked, this, &FooterBar::about_clicked);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->addWidget(version);
    row->addStretch();
    row->addWidget(link);
}

}  // namespace tabulon
