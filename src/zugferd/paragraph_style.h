#pragma once

#include <QColor>
#include <QFont>

namespace tabulon {

// How a paragraph looks; all lengths in points.
struct ParagraphStyle {
    QFont font;
    qreal pitch = 0;  // distance from one line to the next
    QColor color = Qt::black;
    qreal left_indent = 0;
    qreal space_before = 0;
    qreal space_after = 0;
};

}  // namespace tabulon
