#include "page_layout/shape_cache.h"

#include <cstdint>

namespace tabulon {
namespace {

// FNV-1a over the UTF-16 units: the words are short, and Qt's string hash costs several times
// as much per call.
size_t word_hash(const FontFace* face, QStringView word)
{
    uint64_t hash = 14695981039346656037ULL ^ reinterpret_cast<uintptr_t>(face);
    for (const QChar unit : word) {
        hash ^= unit.unicode();
        hash *= 1099511628211ULL;
    }
    return static_cast<size_t>(hash);
}

}  // namespace

const ShapedText& ShapeCache::word(const FontFace& face, QStringView text)
{
    const size_t hash = word_hash(&face, text);
    const auto found = words_.find(KeyView{&face, text, hash});
    if (found != words_.end()) {
        return found->second;
    }
    ShapedText shaped;
    face.shape(text, 0, shaped);
    return words_.emplace(Key{&face, text.toString(), hash}, std::move(shaped)).first->second;
}

void ShapeCache::shape(const FontFace& face, QStringView text, uint32_t offset, ShapedText& out)
{
    const auto length = text.size();
    // About one glyph per character: the glyphs of the words go in without reallocating.
    out.glyphs.reserve(out.glyphs.size() + static_cast<size_t>(length));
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
        for (const ShapedGlyph& glyph : shaped.glyphs) {
            out.glyphs.push_back({glyph.id, glyph.advance, word_offset + glyph.cluster});
        }
        start = end;
    }
}

}  // namespace tabulon
