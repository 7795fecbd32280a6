#pragma once

#include "page_layout/layout_font.h"
#include "page_layout/shape_cache.h"
#include "page_layout/text_lines.h"

#include <QString>

#include <unordered_map>

namespace tabulon {

// Breaks texts into lines once per distinct text, font, width and slack. A long invoice repeats
// the same units, quantities, prices and article numbers on thousands of rows, and shaping is
// the dearest part of measuring a row.
//
// Each lines() counts one use of the lines it hands out. They stay where they are until every
// use is given back with release(), or else for the measure's lifetime, so blocks may keep
// pointers to them between wrap() and draw(). A table gives its rows' lines back once drawn:
// a long invoice then holds the lines of about a page, not those of every row.
class TextMeasure
{
public:
    TextMeasure() = default;
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // `text` broken as TextLines breaks it.
    const TextLines& lines(const QString& text, const LayoutFont& font, qreal width, qreal slack = 0);
    // Gives back one use of the lines of the same arguments; the last one drops them.
    void release(const QString& text, const LayoutFont& font, qreal width, qreal slack = 0);

private:
    // The hash is kept with the key: the table would otherwise hash the stored texts again
    // whenever it walks a bucket or grows.
    struct Key {
        size_t hash;
        QString text;
        LayoutFont font;
        qreal width;
        qreal slack;
        bool operator==(const Key& other) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.hash; }
    };
    struct Entry {
        TextLines lines;
        qsizetype uses = 0;
    };

    static Key key_of(const QString& text, const LayoutFont& font, qreal width, qreal slack);

    ShapeCache shapes_;
    std::unordered_map<Key, Entry, KeyHash> cache_;
};

}  // namespace tabulon
