/*
 * Shows texts too long for QMessageBox in a dialog of its own. is_long decides which box a text
 * needs. The constructor sizes a read-only text field from the font and the screen, so short texts
 * fit without scrolling and long ones scroll inside the dialog.
 */
#include "tabulon_gui/long_message_box.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tabulon {

namespace {

constexpr int MAX_SHORT_LINES = 15;
constexpr int MAX_SHORT_CHARACTERS = 800;
constexpr int TEXT_WIDTH_IN_CHARACTERS = 90;

QStyle::StandardPixmap pixmap_of(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical: return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question: return QStyle::SP_MessageBoxQuestion;
    // NoIcon and Information both get the information icon.
    default: return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

bool LongMessageBox::is_long(const QString& text)
{
    // A text counts as long from the 15th line break (16 lines) or from 801 characters; 14 breaks
    // within 800 characters still go to a QMessageBox.
    return text.count(u'\n') >= MAX_SHORT_LINES || text.size() > MAX_SHORT_CHARACTERS;
}

LongMessageBox::LongMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("long_message_box"));

    auto* icon_label = new QLabel;
    const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_label->setPixmap(style()->standardIcon(pixmap_of(icon), nullptr, this).pixmap(icon_size, icon_size));
    icon_label->setAlignment(Qt::AlignTop);

    auto* view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("long_message_box.text"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QFontMetrics metrics(view->font());
    // Uses the parent's screen when it has one, else the primary screen.
    const QRect screen = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
                             ->availableGeometry();
    // Aims for 90 average characters, but at most two thirds of the screen width: at 7 pixels per
    // character on a 1920-pixel screen, this is min(630, 1280) = 630.
    const int width = std::min(metrics.averageCharWidth() * TEXT_WIDTH_IN_CHARACTERS, screen.width() * 2 / 3);
    // The text's height with its long lines wrapped, and a little room.
    const int wanted_height =
        metrics.boundingRect(QRect(0, 0, width - metrics.averageCharWidth() * 4, 1 << 20), Qt::TextWordWrap, text).height()
        + 3 * metrics.lineSpacing();
    view->setMinimumWidth(width);
    // The field asks for the measured height, but at most two thirds of the screen height; beyond
    // that it scrolls. The height is measured four characters narrower than the field, in a box
    // 2^20 pixels tall so no text is cut off.
    view->setMinimumHeight(std::min(wanted_height, screen.height() * 2 / 3));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon_label);
    row->addWidget(view, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    // The whole dialog, icon and button row included, stays within five sixths of the screen
    // height.
    setMaximumHeight(screen.height() * 5 / 6);
}

}  // namespace tabulon
