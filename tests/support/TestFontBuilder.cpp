// The TrueType writer of the drawing tests: head, hhea, maxp, OS/2, hmtx, cmap (format 4),
// loca, glyf, name and post, big-endian as the format has it.
#include "tests/support/TestFontBuilder.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <map>

namespace {

// A growing buffer whose calls chain. U16 keeps the low 16 bits of what it is given, so sums of
// ints can be passed as they are, and negative values go in as two's complement.
class BigEndian {
public:
    BigEndian& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    BigEndian& U16(uint32_t v)
    {
        AppendBE16(bytes, uint16_t(v));
        return *this;
    }
    BigEndian& U32(uint32_t v)
    {
        AppendBE32(bytes, v);
        return *this;
    }
    BigEndian& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // Reads exactly four characters, so the string must have at least that many; no terminator is
    // written.
    BigEndian& Tag(const char* t)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(t[i]));
        return *this;
    }
    void Align4()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// The descender is kept positive here. hhea and the typographic fields of OS/2 store it negated,
// the Windows descent as it is. Ascender and descender add up to the em.
constexpr int kEm = 1000, kAscender = 880, kDescender = 120;

std::vector<uint8_t> headTable(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax)
{
    BigEndian t;
    t.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0x000B).U16(kEm);
    t.Zeros(16); // created, modified
    t.U16(uint16_t(xMin)).U16(uint16_t(yMin)).U16(uint16_t(xMax)).U16(uint16_t(yMax));
    // Short loca means offsets stored divided by two, which is how BuildTestFont writes them; the
    // two must change together.
    t.U16(0).U16(8).U16(2).U16(0).U16(0); // macStyle, lowestRecPPEM, direction hint, short loca, format
    return t.bytes;
}

std::vector<uint8_t> hheaTable(uint16_t glyphs, uint16_t maxAdvance)
{
    BigEndian t;
    t.U32(0x00010000).U16(kAscender).U16(uint16_t(-kDescender)).U16(0).U16(maxAdvance);
    // The last field counts the full entries in hmtx. It equals the glyph count, so hmtx must hold
    // an advance and a left bearing for each glyph.
    t.U16(0).U16(0).U16(maxAdvance).U16(1).U16(0).U16(0).Zeros(8).U16(0).U16(glyphs);
    return t.bytes;
}

std::vector<uint8_t> maxpTable(uint16_t glyphs)
{
    BigEndian t;
    // At most 4 points and 1 contour a glyph, which fits the rectangles BuildTestFont draws; a
    // richer outline would need larger limits.
    t.U32(0x00010000).U16(glyphs).U16(4).U16(1).U16(0).U16(0).U16(2);
    t.Zeros(16);
    return t.bytes;
}

std::vector<uint8_t> os2Table(const TestFontDescription& description)
{
    BigEndian t;
    // Version 1 is the first with the code page fields that end this table.
    t.U16(1).U16(500).U16(400).U16(5).U16(0);
    t.Zeros(16); // sub- and superscript sizes and offsets
    t.U16(50).U16(300); // strikeout size and position
    t.U16(0).Zeros(10); // family class, panose
    t.Zeros(16).Tag("KVFT"); // unicode ranges, vendor
    t.U16(0x40).U16(0x20).U16(0xFFFF);
    t.U16(kAscender).U16(uint16_t(-kDescender)).U16(0);
    t.U16(kAscender).U16(kDescender);
    // Bit 17 stands for JIS/Japan and bit 0 for Latin 1.
    t.U32(description.japaneseCodePage ? (1u << 17) : 1u).U32(0);
    return t.bytes;
}

// Format 4 with one segment per code, mapped by its delta.
std::vector<uint8_t> cmapTable(const std::vector<std::pair<char16_t, uint16_t>>& map)
{
    // One more than the codes, for the closing segment at 0xFFFF that the format demands. The
    // segments must ascend, so the map has to arrive sorted by code.
    const uint16_t segments = uint16_t(map.size() + 1);
    BigEndian sub;
    uint16_t search = 1, selector = 0;
    // Finds the largest power of two not above the segment count. One glyph gives 2 segments,
    // search 2 and selector 1, so the fields read 4, 1 and 0.
    while (search * 2 <= segments) {
        search = uint16_t(search * 2);
        ++selector;
    }
    // 14 bytes of header, 2 of padding and four 16-bit arrays: 2 segments take 32 bytes.
    const uint16_t length = uint16_t(16 + segments * 8);
    sub.U16(4).U16(length).U16(0).U16(segments * 2).U16(search * 2).U16(selector).U16((segments - search) * 2);
    for (const auto& m : map)
        sub.U16(m.first);
    sub.U16(0xFFFF).U16(0);
    for (const auto& m : map)
        sub.U16(m.first);
    sub.U16(0xFFFF);
    // Code plus delta is taken modulo 65536. For U+5B57 and glyph 1 the delta is 0xA4AA, and
    // 0x5B57 + 0xA4AA = 0x10001, which leaves 1.
    for (const auto& m : map)
        sub.U16(uint16_t(m.second - m.first));
    // 0xFFFF + 1 wraps to 0, so the closing segment maps to .notdef.
    sub.U16(1);
    // A range offset of 0 tells the reader to use the delta alone.
    for (size_t i = 0; i < segments; ++i)
        sub.U16(0);
    BigEndian t;
    t.U16(0).U16(1).U16(3).U16(1).U32(12);
    t.bytes.insert(t.bytes.end(), sub.bytes.begin(), sub.bytes.end());
    return t.bytes;
}

std::vector<uint8_t> nameTable(const TestFontDescription& description)
{
    struct Record {
        uint16_t language, id;
        std::u16string text;
    };
    std::vector<Record> records = {{0x409, 1, description.family},
                                   {0x409, 2, u"Regular"},
                                   {0x409, 4, description.family},
                                   {0x409, 6, u"KVFTest-Regular"}};
    if (!description.japaneseFamily.empty())
        records.push_back({0x411, 1, description.japaneseFamily});
    // The format wants name records in ascending order. Platform and encoding are the same
    // throughout, so language and then name id decide.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return a.language != b.language ? a.language < b.language : a.id < b.id;
    });
    BigEndian strings;
    BigEndian t;
    t.U16(0).U16(uint16_t(records.size())).U16(uint16_t(6 + records.size() * 12));
    for (const Record& r : records) {
        // The offset is the size of the string storage before this text is added, and the length
        // counts bytes, two for each unit.
        t.U16(3).U16(1).U16(r.language).U16(r.id).U16(uint16_t(r.text.size() * 2)).U16(uint16_t(strings.bytes.size()));
        for (char16_t c : r.text)
            strings.U16(c);
    }
    t.bytes.insert(t.bytes.end(), strings.bytes.begin(), strings.bytes.end());
    return t.bytes;
}

std::vector<uint8_t> postTable()
{
    BigEndian t;
    // Version 3 carries no glyph names.
    t.U32(0x00030000).U32(0).U16(uint16_t(-100)).U16(50).U32(0).Zeros(16);
    return t.bytes;
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros: the single byte 01 counts as 0x01000000.
uint32_t checksum(const std::vector<uint8_t>& b)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j)
            word = (word << 8) | (i + j < b.size() ? b[i + j] : 0);
        sum += word;
    }
    return sum;
}

} // namespace

std::vector<uint8_t> BuildTestFont(const TestFontDescription& description)
{
    // Glyph 0 is an empty .notdef; the others follow in the order given.
    BigEndian glyf, loca, hmtx;
    std::vector<std::pair<char16_t, uint16_t>> map;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t maxAdvance = kEm;
    // Start and end of glyph 0 are equal, which marks it as empty. Each later glyph adds its end,
    // so loca has one entry more than there are glyphs.
    loca.U16(0).U16(0);
    hmtx.U16(kEm).U16(0);
    for (size_t i = 0; i < description.glyphs.size(); ++i) {
        const TestGlyph& g = description.glyphs[i];
        glyf.U16(1).U16(uint16_t(g.xMin)).U16(uint16_t(g.yMin)).U16(uint16_t(g.xMax)).U16(uint16_t(g.yMax));
        glyf.U16(3).U16(0); // last point of the contour, no instructions
        for (int p = 0; p < 4; ++p)
            glyf.U8(0x01); // on-curve, coordinates as 16-bit deltas
        // The corners run clockwise from the lower left, the direction TrueType fills.
        const int16_t xs[4] = {g.xMin, g.xMin, g.xMax, g.xMax}, ys[4] = {g.yMin, g.yMax, g.yMax, g.yMin};
        int16_t last = 0;
        // Each coordinate is stored as the step from the one before, all x before all y. For x
        // from 100 to 900 the steps are 100, 0, 800, 0.
        for (int16_t x : xs) {
            glyf.U16(uint16_t(int16_t(x - last)));
            last = x;
        }
        last = 0;
        for (int16_t y : ys) {
            glyf.U16(uint16_t(int16_t(y - last)));
            last = y;
        }
        if (glyf.bytes.size() % 2)
            glyf.U8(0);
        // A glyph takes 34 bytes, so the entries grow by 17.
        loca.U16(uint16_t(glyf.bytes.size() / 2));
        hmtx.U16(g.advance).U16(uint16_t(g.xMin));
        map.emplace_back(g.code, uint16_t(i + 1));
        xMin = std::min(xMin, g.xMin), yMin = std::min(yMin, g.yMin);
        xMax = std::max(xMax, g.xMax), yMax = std::max(yMax, g.yMax);
        maxAdvance = std::max(maxAdvance, g.advance);
    }
    // Glyph numbers are already fixed by the order of the description; sorting affects only the
    // character map.
    std::sort(map.begin(), map.end());
    const uint16_t glyphs = uint16_t(description.glyphs.size() + 1);

    // The map keeps the tags in ascending byte order, capitals first, as the table directory
    // requires.
    std::map<std::string, std::vector<uint8_t>> tables = {
        {"OS/2", os2Table(description)},
        {"cmap", cmapTable(map)},
        {"glyf", glyf.bytes},
        {"head", headTable(xMin, yMin, xMax, yMax)},
        {"hhea", hheaTable(glyphs, maxAdvance)},
        {"hmtx", hmtx.bytes},
        {"loca", loca.bytes},
        {"maxp", maxpTable(glyphs)},
        {"name", nameTable(description)},
        {"post", postTable()},
    };
    const uint16_t count = uint16_t(tables.size());
    uint16_t search = 1, selector = 0;
    while (search * 2 <= count) {
        search = uint16_t(search * 2);
        ++selector;
    }
    BigEndian font;
    font.U32(0x00010000).U16(count).U16(search * 16).U16(selector).U16(count * 16 - search * 16);
    // The tables start after the 12-byte header and 16 bytes for each directory entry: 172 for ten
    // tables.
    uint32_t offset = 12 + 16u * count;
    for (const auto& [tag, bytes] : tables) {
        font.Tag(tag.c_str()).U32(checksum(bytes)).U32(offset).U32(uint32_t(bytes.size()));
        // Rounds up just as Align4 does in the next loop, so the offsets match the bytes written,
        // while the recorded length leaves the padding out.
        offset += uint32_t((bytes.size() + 3) & ~size_t(3));
    }
    for (const auto& entry : tables) {
        font.bytes.insert(font.bytes.end(), entry.second.begin(), entry.second.end());
        font.Align4();
    }
    return font.bytes;
}
