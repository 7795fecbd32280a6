#include "page_layout/shape_cache.h"

namespace tabulon {

const ShapedText& ShapeCache::word(const FontFace& face, QStringView text)
{
    const auto found = words_.find(KeyView{&face, text});
    if (found != words_.end()) {
        return found->second;
    }
    ShapedText shaped;
    face.shape(text, 0, shaped);
    return words_.emplace(Key{&face, text.toString()}, std::move(shaped)).first->second;
}

void ShapeCache::shape(const FontFace& face, QStringView text, uint32_t offset, ShapedText& out)
{
    const auto length = text.size();
    qsizetype start = 0;
    while (start < length) {
        // A blank is a word of its own, so that "1 Stk" and "2 Stk" share all but the number.
        qsizetype end = start + 1;
        if (text[start] != u' ') {
            while (end < length && text[end] != u' ') {
                ++end;
            }
        }
        const ShapedText& shaped = word(face, text.mid(start, end - start));
        const auto word_offset = offset + static_cast<uint32_t>(start);
        out.glyphs.insert(out.glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
        out.advances.insert(out.advances.end(), shaped.advances.begin(), shaped.advances.end());
        for (const uint32_t cluster : shaped.clusters) {
            out.clusters.push_back(word_offset + cluster);
        }
        start = end;
    }
}

}  // namespace tabulon
