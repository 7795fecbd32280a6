/*
 * Builds the PDF objects that embed a subset of a face: a Type 0 font over a CIDFontType2 whose
 * descriptor holds the reduced font program and its CIDSet, plus a ToUnicode CMap. Glyph ids serve
 * directly as codes and CIDs, so the widths, the CMap entries and the CIDSet bits are all keyed by
 * glyph id. The subset's own bytes name it, through a six-letter tag.
 */
#include "page_layout/pdf_font.h"

#include "page_layout/pdf_number.h"

#include <QCryptographicHash>

#include <string>

namespace tabulon {
namespace {

using Handle = QPDFObjectHandle;

// Derived from the reduced font program, which the face and the glyphs determine: the same page
// gives the same name in every process, without hashing the whole font file for every invoice.
std::string subset_tag(const QByteArray& subset)
{
    const QByteArray digest = QCryptographicHash::hash(subset, QCryptographicHash::Sha256);
    std::string tag;
    // Each of the first six digest bytes picks one capital letter, its value modulo 26 added to
    // 'A'.
    for (qsizetype i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + static_cast<unsigned char>(digest[i]) % 26);
    }
    return tag;
}

Handle scaled(const FontFace& face, int units)
{
    // Font units to thousandths of text space, rounded to two places: an advance of 1233 with 2048
    // units per em gives 602.05.
    return Handle::newReal(_round_pdf_number(units * 1000.0 / face.units_per_em()), 2);
}

// [first [w w w] first [w] …]: one entry per run of consecutive glyph ids.
Handle widths(const FontFace& face, const std::vector<uint32_t>& glyphs)
{
    Handle array = Handle::newArray();
    Handle run;
    uint32_t previous = 0;
    for (const uint32_t glyph : glyphs) {
        // A new pair opens at the first glyph and after every gap: glyphs 3, 4, 5, 9 give [3 [w3
        // w4 w5] 9 [w9]].
        if (!run.isInitialized() || glyph != previous + 1) {
            array.appendItem(Handle::newInteger(glyph));
            run = Handle::newArray();
            array.appendItem(run);
        }
        run.appendItem(scaled(face, face.advance(glyph)));
        previous = glyph;
    }
    return array;
}

void append_hex4(std::string& out, uint32_t value)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        // Four hex digits, most significant first, of the low 16 bits: 0x41 gives 0041.
        out += HEX[(value >> shift) & 0xf];
    }
}

std::string to_unicode_cmap(const std::vector<uint32_t>& glyphs, const std::vector<QString>& texts)
{
    std::vector<std::string> entries;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Glyphs without text get no entry, so a reader finds no characters for them.
        if (texts[i].isEmpty()) {
            continue;
        }
        std::string entry = "<";
        append_hex4(entry, glyphs[i]);
        entry += "> <";
        // Each UTF-16 unit adds four digits, so a character outside the BMP maps to a surrogate
        // pair of eight digits.
        for (const QChar unit : texts[i]) {
            append_hex4(entry, unit.unicode());
        }
        entry += ">\n";
        entries.push_back(std::move(entry));
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar section holds at most 100 entries.
    for (size_t first = 0; first < entries.size(); first += 100) {
        // 250 entries become sections of 100, 100 and 50.
        const size_t count = std::min<size_t>(100, entries.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (size_t i = first; i < first + count; ++i) {
            cmap += entries[i];
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// One bit per glyph id of the subset, the most significant bit first; .notdef is always there.
std::string cid_set(const std::vector<uint32_t>& glyphs)
{
    // The last glyph sets the size, so glyphs must be ascending; an empty list still gives one
    // byte for .notdef.
    std::string bits(glyphs.empty() ? 1 : glyphs.back() / 8 + 1, '\0');
    bits[0] = static_cast<char>(0x80);
    for (const uint32_t glyph : glyphs) {
        // Glyph g sets bit 0x80 >> (g % 8) of byte g / 8: glyphs 0, 3 and 10 give the bytes 0x90
        // and 0x20.
        bits[glyph / 8] = static_cast<char>(static_cast<unsigned char>(bits[glyph / 8]) | (0x80u >> (glyph % 8)));
    }
    return bits;
}

Handle descriptor(QPDF& document, const FontFace& face, const Handle& name, const std::vector<uint32_t>& glyphs,
                  const QByteArray& subset)
{
    Handle file = Handle::newStream(&document, std::string(subset.constData(), static_cast<size_t>(subset.size())));
    // Length1 is the font program's size before any stream filter.
    file.getDict().replaceKey("/Length1", Handle::newInteger(subset.size()));

    const auto& box = face.bounding_box();
    Handle dict = Handle::newDictionary();
    dict.replaceKey("/Type", Handle::newName("/FontDescriptor"));
    dict.replaceKey("/FontName", name);
    dict.replaceKey("/Flags", Handle::newInteger(32));  // non-symbolic: Latin text
    dict.replaceKey("/FontBBox", Handle::newArray(std::vector<Handle>{scaled(face, box[0]), scaled(face, box[1]),
                                                                      scaled(face, box[2]), scaled(face, box[3])}));
    dict.replaceKey("/ItalicAngle", Handle::newInteger(face.italic_angle()));
    dict.replaceKey("/Ascent", scaled(face, face.ascent()));
    // The descent goes in with the sign of face.descent() flipped.
    dict.replaceKey("/Descent", scaled(face, -face.descent()));
    dict.replaceKey("/CapHeight", scaled(face, face.cap_height()));
    // A fixed stem width, the same for every face.
    dict.replaceKey("/StemV", Handle::newInteger(80));
    dict.replaceKey("/FontFile2", file);
    // Readers of the strictest PDF/A part want the glyphs of a subset listed.
    dict.replaceKey("/CIDSet", Handle::newStream(&document, cid_set(glyphs)));
    // The descriptor is an indirect object that the CIDFont refers to.
    return document.makeIndirectObject(dict);
}

}  // namespace

Handle _embed_font(QPDF& document, const FontFace& face, const std::vector<uint32_t>& glyphs,
                   const std::vector<QString>& texts)
{
    // Everything after depends on these reduced bytes: the name tag, the font file and its
    // Length1.
    const QByteArray subset = face.subset(glyphs);
    // The subset's name is the tag, a plus sign and the face's PostScript name.
    const Handle name = Handle::newName("/" + subset_tag(subset) + "+" + face.postscript_name().toStdString());

    Handle system_info = Handle::newDictionary();
    system_info.replaceKey("/Registry", Handle::newString("Adobe"));
    system_info.replaceKey("/Ordering", Handle::newString("Identity"));
    system_info.replaceKey("/Supplement", Handle::newInteger(0));

    Handle cid_font = Handle::newDictionary();
    cid_font.replaceKey("/Type", Handle::newName("/Font"));
    cid_font.replaceKey("/Subtype", Handle::newName("/CIDFontType2"));
    cid_font.replaceKey("/BaseFont", name);
    cid_font.replaceKey("/CIDSystemInfo", system_info);
    cid_font.replaceKey("/FontDescriptor", descriptor(document, face, name, glyphs, subset));
    cid_font.replaceKey("/CIDToGIDMap", Handle::newName("/Identity"));
    // A default width of zero applies to any code that /W does not list.
    cid_font.replaceKey("/DW", Handle::newInteger(0));
    cid_font.replaceKey("/W", widths(face, glyphs));

    Handle font = Handle::newDictionary();
    font.replaceKey("/Type", Handle::newName("/Font"));
    font.replaceKey("/Subtype", Handle::newName("/Type0"));
    font.replaceKey("/BaseFont", name);
    font.replaceKey("/Encoding", Handle::newName("/Identity-H"));
    font.replaceKey("/DescendantFonts",
                    Handle::newArray(std::vector<Handle>{document.makeIndirectObject(cid_font)}));
    // The CMap stream maps each glyph code back to its text for copying and search.
    font.replaceKey("/ToUnicode", Handle::newStream(&document, to_unicode_cmap(glyphs, texts)));
    return document.makeIndirectObject(font);
}

}  // namespace tabulon
