#pragma once

#include "platform/logging.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

namespace tabulon {

// The colour group of a record in the log view.
enum class LogTag { Error, Warn, Info };

// error for ERROR, warn for WARNING, info below.
LogTag log_tag(LogLevel level);

// The dark "Protokoll" view: read-only for the user, one coloured fragment per record. The three
// colours come from the window's style sheet (qproperty-errorColor, ...).
class LogView : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor errorColor MEMBER error_color_)
    Q_PROPERTY(QColor warnColor MEMBER warn_color_)
    Q_PROPERTY(QColor infoColor MEMBER info_color_)

public:
    explicit LogView(QWidget* parent = nullptr);

    // Appends `text` at the end in the tag's colour and scrolls to it.
    void _append(const QString& text, LogTag tag);
    // Empties the view.
    void _log_clear();

    QColor color_of(LogTag tag) const;

private:
    QColor error_color_;
    QColor warn_color_;
    QColor info_color_;
};

}  // namespace tabulon
