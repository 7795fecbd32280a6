#pragma once

#include "page_layout/font_face.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>

namespace tabulon {

// Shapes texts word by word and keeps each word's glyphs for the next text that holds it. A long
// invoice repeats the same words, units and numbers on thousands of rows in ever new
// combinations, and HarfBuzz costs most per call, not per character. Words are split at plain
// blanks only, so the glyphs are those of shaping the whole text; the one difference is a kerning
// pair of a letter and a blank, which the shipped DejaVu faces do not have and some other fonts
// have for a few capitals (a fraction of a point).
//
// One cache belongs to one layout (not shared between threads).
class ShapeCache
{
public:
    // Shapes `text` in `face` as FontFace::shape does, appending to `out`; each cluster is
    // `offset` plus the glyph's position in `text`.
    void shape(const FontFace& face, QStringView text, uint32_t offset, ShapedText& out);

private:
    // Looked up by a view into the text, so that a word that is there costs no copy; the hash is
    // kept with the key, so that walking a bucket or growing the table hashes no word again.
    struct Key {
        const FontFace* face;
        QString word;
        size_t hash;
    };
    struct KeyView {
        const FontFace* face;
        QStringView word;
        size_t hash;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const Key& key) const { return key.hash; }
        size_t operator()(const KeyView& key) const { return key.hash; }
    };
    struct KeyEqual {
        using is_transparent = void;
        static KeyView view(const Key& key) { return {key.face, key.word, key.hash}; }
        static KeyView view(const KeyView& key) { return key; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            const KeyView left = view(a);
            const KeyView right = view(b);
            return left.hash == right.hash && left.face == right.face && left.word == right.word;
        }
    };

    const ShapedText& word(const FontFace& face, QStringView text);

    std::unordered_map<Key, ShapedText, KeyHash, KeyEqual> words_;
};

}  // namespace tabulon
