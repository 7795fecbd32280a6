#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QComboBox;

namespace tabulon {

// The logo in the first of `candidates` that exists, scaled to `height` pixels keeping its
// proportions (width cut to a whole number, at least 1); none when no candidate exists or the
// first existing one cannot be read.
QPixmap _load_logo(const QStringList& candidates, int height);

// The white band at the top: logo, "Tabulon", the subtitle with the version, and the company
// selector on the right.
class HeaderBar : public QFrame
{
    Q_OBJECT

public:
    explicit HeaderBar(const QPixmap& logo, QWidget* parent = nullptr);

    QComboBox* company_combo() const { return company_combo_; }

private:
    QComboBox* company_combo_;
};

}  // namespace tabulon
