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

}  // namespace

TextLines::TextLines(const QString& text, const QFont& font, qreal width, const QPaintDevice* device, qreal slack)
    : font_(font)
{
    const QFontMetricsF metrics(font, device);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();

    // Most cells (numbers, units, short names) fit on one line; shaping the text once says so
    // without breaking it.
    if (std::none_of(text.cbegin(), text.cend(), needs_line_breaker)) {
        QString line = text;
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        ShapedLine shaped = shape(line, device);
        if (shaped.width <= qMax<qreal>(width, 1) - ONE_LINE_MARGIN) {
            lines_ << std::move(shaped);
            return;
        }
    }

    QString prepared = text;
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(u'\r', u'\n');
    prepared.replace(u'\n', QChar::LineSeparator);

    shape_all(break_lines(prepared, width, device, QTextOption::WordWrap), device);
    const bool too_wide =
        std::any_of(lines_.cbegin(), lines_.cend(), [&](const ShapedLine& line) { return line.width > width + slack; });
    if (too_wide) {
        shape_all(break_lines(prepared, width, device, QTextOption::WrapAtWordBoundaryOrAnywhere), device);
    }
}

TextLines::ShapedLine TextLines::shape(const QString& line, const QPaintDevice* device) const
{
    ShapedLine shaped;
    if (line.isEmpty()) {
        return shaped;
    }
    // A layout of one unbounded line shapes the text as drawing it would.
    QTextLayout layout(line, font_, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine text_line = layout.createLine();
    layout.endLayout();
    shaped.width = text_line.naturalTextWidth();
    shaped.runs = text_line.glyphRuns();
    const QPointF to_baseline(-text_line.x(), -(text_line.y() + text_line.ascent()));
    for (QGlyphRun& run : shaped.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions) {
            position += to_baseline;
        }
        run.setPositions(positions);
    }
    return shaped;
}

void TextLines::shape_all(const QStringList& lines, const QPaintDevice* device)
{
    lines_.clear();
    for (const QString& line : lines) {
        lines_ << shape(line, device);
    }
}

QStringList TextLines::break_lines(const QString& text, qreal width, const QPaintDevice* device,
                                   QTextOption::WrapMode mode) const
{
    QStringList lines;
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
        lines << part;
    }
    layout.endLayout();
    return lines;
}

void TextLines::draw(QPainter& painter, qreal left, qreal right, qreal top, qreal pitch,
                     Qt::Alignment alignment) const
{
    // Centre the font's height in the pitch so that tall and short pitches look balanced.
    const qreal first_baseline = top + (pitch - (ascent_ + descent_)) / 2 + ascent_;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const ShapedLine& line = lines_[i];
        const qreal x = alignment.testFlag(Qt::AlignRight) ? right - line.width : left;
        for (const QGlyphRun& run : line.runs) {
            painter.drawGlyphRun(QPointF(x, first_baseline + static_cast<qreal>(i) * pitch), run);
        }
    }
}

}  // namespace tabulon
