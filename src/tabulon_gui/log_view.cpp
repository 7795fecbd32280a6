/*
 * Maps log levels to colour tags and implements the read-only log view. The view appends each
 * record as one coloured fragment at the end and keeps the newest text in sight.
 */
#include "tabulon_gui/log_view.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tabulon {

LogTag log_tag(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return LogTag::Error;
    case LogLevel::Warning:
        return LogTag::Warn;
    // Debug records share the info colour.
    case LogLevel::Debug:
    case LogLevel::Info:
        break;
    }
    return LogTag::Info;
}

LogView::LogView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("log_view"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // Eight lines of the log font.
    setMinimumHeight(fontMetrics().lineSpacing() * 8);
}

void LogView::_append(const QString& text, LogTag tag)
{
    QTextCharFormat format;
    format.setForeground(color_of(tag));
    // A fresh cursor at the document's end, so a selection or caret the user has placed does not
    // change where the text lands.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    // Scrolls only after inserting, so the maximum already includes the new text.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::_log_clear()
{
    clear();
}

QColor LogView::color_of(LogTag tag) const
{
    switch (tag) {
    case LogTag::Error:
        return error_color_;
    case LogTag::Warn:
        return warn_color_;
    case LogTag::Info:
        break;
    }
    return info_color_;
}

}  // namespace tabulon
