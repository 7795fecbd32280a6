#include "page_layout/text_measure.h"

#include <QHashFunctions>

namespace tabulon {

const TextLines& TextMeasure::lines(const QString& text, const LayoutFont& font, qreal width, qreal slack)
{
    Key key{qHashMulti(0, text, font.face.get(), font.size, width, slack), text, font, width, slack};
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    return cache_.emplace(std::move(key), TextLines(text, font, shapes_, width, slack)).first->second;
}

}  // namespace tabulon
