/*
 * Builds the white header band. _load_logo turns the first existing logo file into a pixmap of a
 * given height. HeaderBar lays out that logo, the title with the versioned subtitle, and the
 * company combo box in one row. Labels carry a "role" property so the window's style sheet can
 * pick their look, and the combo box is handed out for the caller to fill and react to.
 */
#include "tabulon_gui/header_bar.h"

#include "tabulon_gui/app_version.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace tabulon {

namespace {

// Gives the label a "role" dynamic property that style-sheet selectors match on.
QLabel* label(const QString& text, const char* role, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setProperty("role", role);
    return result;
}

}  // namespace

QPixmap _load_logo(const QStringList& candidates, int height)
{
    for (const QString& path : candidates) {
        // Only the first candidate that exists is used; if it cannot be read, later candidates are
        // not tried.
        if (!QFileInfo::exists(path))
            continue;
        const QImage image(path);
        if (image.isNull() || image.height() <= 0)
            return {};
        // The width keeps the aspect ratio and is computed in 64 bits so width times height cannot
        // overflow, then cut to a whole number: a 400×100 image at height 50 gives 200, while a
        // 1×100 image at height 40 gives 0, which is raised to 1.
        const qint64 width = qMax<qint64>(1, qint64(image.width()) * height / image.height());
        return QPixmap::fromImage(image.scaled(int(width), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return {};
}

HeaderBar::HeaderBar(const QPixmap& logo, QWidget* parent)
    : QFrame(parent)
    , company_combo_(new QComboBox(this))
{
    setProperty("role", "header");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!logo.isNull()) {
        auto* logo_label = new QLabel(this);
        logo_label->setObjectName(QStringLiteral("logo"));
        logo_label->setPixmap(logo);
        logo_label->setContentsMargins(16, 14, 12, 14);
        row->addWidget(logo_label);
    }

    auto* titles = new QVBoxLayout;
    // Without a logo, the titles take the logo's 16-pixel left margin so the text does not touch
    // the edge.
    titles->setContentsMargins(logo.isNull() ? 16 : 0, 12, 0, 12);
    titles->setSpacing(0);
    titles->addStretch();
    titles->addWidget(label(QStringLiteral("Tabulon"), "app_title", this));
    titles->addWidget(label(QStringLiteral("ZUGFeRD / XRechnung Converter · v") + APP_VERSION, "subtitle", this));
    titles->addStretch();
    row->addLayout(titles);
    // This stretch pushes the company column to the right end of the band.
    row->addStretch();

    auto* company = new QVBoxLayout;
    company->setContentsMargins(8, 12, 16, 12);
    company->setSpacing(2);
    company->addStretch();
    company->addWidget(label(QStringLiteral("Firma"), "caption", this), 0, Qt::AlignRight);
    company_combo_->setObjectName(QStringLiteral("company_combo"));
    company_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sized for 26 characters rather than for the current entry, so the band keeps its width when
    // the company list changes.
    company_combo_->setMinimumContentsLength(26);
    company->addWidget(company_combo_, 0, Qt::AlignRight);
    company->addStretch();
    row->addLayout(company);
}

}  // namespace tabulon
