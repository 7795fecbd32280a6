#include "zugferd/text_lines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace tabulon {

namespace {

// Room kept free before the quick one-line answer is trusted: the line breaker compares in its
// own fixed-point units, and a text this far inside the width fits there as well.
constexpr qreal ONE_LINE_MARGIN = 1.0;

// Characters that make the line breaker do more than place one run of text.
bool needs_line_breaker(QChar ch)
{
    return ch.unicode() < 0x20 || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator
           || ch == QChar::SoftHyphen;
}

// Latin letters and digits: between two of them a line may not break.
bool never_broken_inside(QChar ch)
{
    return ch.unicode() < 0x250 && ch.isLetterOrNumber();
}

}  // namespace

TextLines::TextLines(const QString& text, const QFont& font, qreal width, const QPaintDevice* device, qreal slack)
    : font_(font)
{
    const QFontMetricsF metrics(font, device);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();

    // Most cells (numbers, units, short names) fit on one line; measuring the text once says so
    // without laying it out.
    if (std::none_of(text.cbegin(), text.cend(), needs_line_breaker)) {
        QString line = text;
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        const qreal line_width = metrics.horizontalAdvance(line);
        // A word the line breaker cannot break (a long position or article number) stays one
        // line as long as it fits into the slack, which is what breaking it would give.
        if (line_width <= qMax<qreal>(width, 1) - ONE_LINE_MARGIN
            || (line_width <= width + slack && std::all_of(line.cbegin(), line.cend(), never_broken_inside))) {
            lines_ << line;
            widths_ << line_width;
            return;
        }
    }

    QString prepared = text;
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(u'\r', u'\n');
    prepared.replace(u'\n', QChar::LineSeparator);

    break_lines(prepared, width, device, QTextOption::WordWrap);
    const bool too_wide = std::any_of(widths_.cbegin(), widths_.cend(), [&](qreal w) { return w > width + slack; });
    if (too_wide) {
        break_lines(prepared, width, device, QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

void TextLines::break_lines(const QString& text, qreal width, const QPaintDevice* device, QTextOption::WrapMode mode)
{
    lines_.clear();
    widths_.clear();
    const QFontMetricsF metrics(font_, device);
    QTextLayout layout(text, font_, device);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(width, 1));
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator)) {
            part.chop(1);
        }
        lines_ << part;
        widths_ << metrics.horizontalAdvance(part);
    }
    layout.endLayout();
}

void TextLines::draw(QPainter& painter, qreal left, qreal right, qreal top, qreal pitch,
                     Qt::Alignment alignment) const
{
    painter.setFont(font_);
    // Centre the font's height in the pitch so that tall and short pitches look balanced.
    const qreal first_baseline = top + (pitch - (ascent_ + descent_)) / 2 + ascent_;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].isEmpty()) {
            continue;
        }
        const qreal x = alignment.testFlag(Qt::AlignRight) ? right - widths_[i] : left;
        painter.drawText(QPointF(x, first_baseline + static_cast<qreal>(i) * pitch), lines_[i]);
    }
}

}  // namespace tabulon
