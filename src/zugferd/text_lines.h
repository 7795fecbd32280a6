#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextOption>
#include <Qt>

class QPainter;
class QPaintDevice;

namespace tabulon {

// A plain text broken into lines that fit a width. The text is never interpreted as markup;
// line breaks inside it (e.g. Alt+Enter in an Excel cell) start a new line. Lines break between
// words; a single word wider than `width` may use up to `slack` more room (a cell's padding),
// and only a word wider than that is broken inside, rather than running past the edge.
class TextLines
{
public:
    TextLines(const QString& text, const QFont& font, qreal width, const QPaintDevice* device, qreal slack = 0);

    // At least one, so that an empty text still takes one line's room.
    qsizetype count() const { return lines_.isEmpty() ? 1 : lines_.size(); }

    // Draws the lines from `top` down, one per `pitch`, aligned left or right between `left`
    // and `right`, with the painter's current pen.
    void draw(QPainter& painter, qreal left, qreal right, qreal top, qreal pitch, Qt::Alignment alignment) const;

private:
    void break_lines(const QString& text, qreal width, const QPaintDevice* device, QTextOption::WrapMode mode);

    QFont font_;
    QStringList lines_;
    QList<qreal> widths_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};

}  // namespace tabulon
