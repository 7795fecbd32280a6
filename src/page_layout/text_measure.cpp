#include "page_layout/text_measure.h"

#include <QHashFunctions>

namespace tabulon {

size_t TextMeasure::KeyHash::operator()(const Key& key) const
{
    return qHashMulti(0, key.text, key.font.face.get(), key.font.size, key.width, key.slack);
}

const TextLines& TextMeasure::lines(const QString& text, const LayoutFont& font, qreal width, qreal slack)
{
    Key key{text, font, width, slack};
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    return cache_.emplace(std::move(key), TextLines(text, font, shapes_, width, slack)).first->second;
}

}  // namespace tabulon
