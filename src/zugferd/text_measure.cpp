/*
 * Breaks each distinct text, font, width and slack into lines once per device and hands back the
 * stored TextLines on every later request.
 */
#include "zugferd/text_measure.h"

#include <QHashFunctions>

namespace tabulon {

size_t TextMeasure::KeyHash::operator()(const Key& key) const
{
    // Hashes the same four fields that the defaulted equality compares, so equal keys always land
    // in the same bucket.
    return qHashMulti(0, key.text, key.font, key.width, key.slack);
}

TextMeasure::TextMeasure(const QPaintDevice* device) : device_(device) {}

const TextLines& TextMeasure::lines(const QString& text, const QFont& font, qreal width, qreal slack)
{
    Key key{text, font, width, slack};
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    // The map's elements keep their addresses across rehashing, so the returned reference stays
    // valid as the cache grows.
    return cache_.emplace(std::move(key), TextLines(text, font, width, device_, slack)).first->second;
}

}  // namespace tabulon
