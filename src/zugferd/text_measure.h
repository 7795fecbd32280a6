#pragma once

#include "zugferd/text_lines.h"

#include <QFont>
#include <QString>

#include <unordered_map>

class QPaintDevice;

namespace tabulon {

// Breaks texts into lines for one paint device, once per distinct text, font, width and slack.
// A long invoice repeats the same units, quantities, prices and article numbers on thousands of
// rows, and text layout is the dearest part of measuring a row.
//
// The lines handed out stay where they are for the measure's lifetime, so blocks may keep
// pointers to them between wrap() and draw().
class TextMeasure
{
public:
    explicit TextMeasure(const QPaintDevice* device);
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    const QPaintDevice* device() const { return device_; }

    // `text` broken as TextLines would break it for this device.
    const TextLines& lines(const QString& text, const QFont& font, qreal width, qreal slack = 0);

private:
    struct Key {
        QString text;
        QFont font;
        qreal width;
        qreal slack;
        bool operator==(const Key& other) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    const QPaintDevice* device_;
    std::unordered_map<Key, TextLines, KeyHash> cache_;
};

}  // namespace tabulon
