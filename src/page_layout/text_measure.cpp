/*
 * Caches broken texts by text, font, width and slack, with a use count on each entry. lines()
 * builds an entry on a miss and counts a use; release() takes one use back and erases the entry
 * when none remain.
 */
#include "page_layout/text_measure.h"

#include <QHashFunctions>

namespace tabulon {

TextMeasure::Key TextMeasure::key_of(const QString& text, const LayoutFont& font, qreal width, qreal slack)
{
    return Key{qHashMulti(0, text, font.face.get(), font.size, width, slack), text, font, width, slack};
}

const TextLines& TextMeasure::lines(const QString& text, const LayoutFont& font, qreal width, qreal slack)
{
    Key key = key_of(text, font, width, slack);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
        found = cache_.emplace(std::move(key), Entry{TextLines(text, font, shapes_, width, slack)}).first;
    }
    ++found->second.uses;
    // Elements of an unordered_map keep their addresses when it rehashes, so the returned
    // reference stays valid until this entry is erased.
    return found->second.lines;
}

void TextMeasure::release(const QString& text, const LayoutFont& font, qreal width, qreal slack)
{
    const auto found = cache_.find(key_of(text, font, width, slack));
    // A release for arguments that have no entry is ignored.
    if (found != cache_.end() && --found->second.uses == 0) {
        cache_.erase(found);
    }
}

}  // namespace tabulon
