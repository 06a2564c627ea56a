// The matcher of the in-book search over decoded text streams.
#include "bookfile/KVFPatternMatcher.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each pair is the byte offset of a hit's first unit and the distance in bytes from there to the
// start of its last unit.
typedef std::vector<std::pair<DWORD, DWORD>> Hits;

// Returning TRUE asks for the scan to go on, so a search with this callback gathers the hits up to
// the end of the scan. The context must point to a Hits.
BOOL Collect(DWORD offset, DWORD distance, void* context)
{
    static_cast<Hits*>(context)->push_back({offset, distance});
    return TRUE;
}

struct Scan {
    int result;
    Hits hits;
};

// Runs one search and returns its result code along with the hits in the order they were reported.
// The pattern length is passed in bytes, hence the doubled size. With a null blockSet the text is
// searched without that filter.
Scan Search(CKVFPatternMatcher& matcher, const Bytes& stream, const std::u16string& pattern,
            const CodeUnitSet* blockSet = nullptr)
{
    Scan scan{};
    scan.result = FindPatternInBytes(&matcher, blockSet, stream.data(), static_cast<DWORD>(stream.size()),
                                     pattern.c_str(), static_cast<DWORD>(pattern.size() * 2), Collect, &scan.hits);
    return scan;
}

} // namespace

// Distances run to the start of the last unit, so a single character has distance 0. In "xA", font
// size tag, "B", the A is at 2, the four-byte tag at 4 and the B at 8, which gives {2, 6}. Ruby
// text is left out of the match, but its bytes still count in the distance.
TEST(KVFPatternMatcher, FindsEveryHitWithItsByteOffsetAndDistance)
{
    const struct {
        const char* name;
        Bytes stream;
        std::u16string pattern;
        Hits expected;
    } cases[] = {
        {"overlapping hits", TagWriter().Chars(u"aaa").bytes(), u"aa", {{0, 2}, {2, 2}}},
        {"one character, distance 0", TagWriter().Chars(u"abcb").bytes(), u"b", {{2, 0}, {6, 0}}},
        {"a hit across a tag counts the tag's bytes",
         TagWriter().Chars(u"xA").Tag(KVF_TAG_FONT_SIZE, 300).Chars(u"B").bytes(),
         u"AB",
         {{2, 6}}},
        {"a hit across a variable parameter",
         TagWriter().Chars(u"A").CountedText(KVF_TAG_FONT_FACENAME, u"face").Chars(u"B").bytes(),
         u"AB",
         {{0, 14}}},
        {"the ruby text is never found",
         TagWriter()
             .Tag(KVF_TAG_RUBY_BASE)
             .Chars(u"\u6F22")
             .Tag(KVF_TAG_RUBY_TEXT)
             .Chars(u"\u304B\u3093")
             .Tag(KVF_TAG_RUBY_END)
             .bytes(),
         u"\u304B\u3093",
         {}},
        {"the ruby base is",
         TagWriter()
             .Chars(u"\u6F22")
             .Tag(KVF_TAG_RUBY_TEXT)
             .Chars(u"\u304B")
             .Tag(KVF_TAG_RUBY_END)
             .Chars(u"\u5B57")
             .bytes(),
         u"\u6F22\u5B57",
         {{0, 8}}},
        {"a ruby's text inside a hit is stepped over",
         TagWriter().Chars(u"ab").Tag(KVF_TAG_RUBY_TEXT).Chars(u"b").Tag(KVF_TAG_RUBY_END).Chars(u"c").bytes(),
         u"abc",
         {{0, 10}}},
        {"shifts do not skip a hit", TagWriter().Chars(u"abcabdabcabc").bytes(), u"abcabc", {{12, 10}}},
        {"an undefined code ends the scan",
         TagWriter().Chars(u"ab").U16(KVF_TAG_UNDEFINED).Chars(u"ab").bytes(),
         u"ab",
         {{0, 2}}},
        {"a cut parameter ends the scan",
         TagWriter().Chars(u"ab").U16(KVF_TAG_TEXT_COLOR).U16(1).bytes(),
         u"ab",
         {{0, 2}}},
        {"a unit after an odd parameter is read at its odd offset",
         TagWriter().CountedTextBytes(KVF_TAG_FONT_FACENAME, Bytes{'X', 0, 'Y'}).Chars(u"ab").bytes(),
         u"ab",
         {{7, 2}}},
        {"an empty pattern", TagWriter().Chars(u"ab").bytes(), u"", {}},
    };
    // One matcher serves all the cases, so anything left over from an earlier pattern would show
    // up as a wrong hit in a later one.
    CKVFPatternMatcher matcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan = Search(matcher, c.stream, c.pattern);
        // An undefined code, a cut parameter and an empty pattern also give this result; the code
        // does not tell an early end from a full scan.
        EXPECT_EQ(scan.result, KVF_MATCH_SCANNED);
        EXPECT_EQ(scan.hits, c.expected);
    }
}

// Builds random streams next to a plain string of the characters that may be found, and compares
// the matcher with std::u16string::find on that string. The fixed seed makes each run repeat the
// same rounds.
TEST(KVFPatternMatcher, AgreesWithAPlainSearchOverTheSearchableCharacters)
{
    std::mt19937 random(7);
    CKVFPatternMatcher matcher;
    for (int round = 0; round < 2000; ++round) {
        TagWriter stream;
        std::u16string searchable;
        // Runs parallel to searchable: offsets[i] is the byte offset of searchable[i] in the
        // stream. The two must grow together.
        std::vector<DWORD> offsets;
        const int length = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            switch (random() % 10) {
            case 0:
                stream.Tag(KVF_TAG_FONT_SIZE, random() % 500);
                break;
            case 1:
                // The ruby text uses letters of the alphabet on purpose but is not added to
                // searchable, so a matcher that read it would report hits the model lacks.
                stream.Tag(KVF_TAG_RUBY_TEXT).Chars(u"ab").Tag(KVF_TAG_RUBY_END);
                break;
            case 2:
                // An odd parameter leaves the following units at odd offsets.
                stream.CountedTextBytes(KVF_TAG_FONT_FACENAME, Bytes{'F', 0xF5, 'G'});
                break;
            default: {
                // U+30F5 has the tag byte 0xF5 as its low byte.
                static const char16_t alphabet[] = u"ab\u30F5";
                // The array also holds the terminating zero; the modulus of 3 keeps that from
                // being drawn.
                const char16_t c = alphabet[random() % 3];
                // Must come before the character is appended, while the stream's size is still the
                // offset it will have.
                offsets.push_back(static_cast<DWORD>(stream.bytes().size()));
                searchable.push_back(c);
                stream.Chars(std::u16string(1, c));
            }
            }
        }
        // Mostly a piece of the text itself, so that hits are common.
        std::u16string pattern;
        const size_t patternLength = 1 + random() % 6;
        // Three times out of four the pattern is cut from the text, provided the text is long
        // enough. With 10 characters and a length of 4 the start is drawn from 0 to 6. The length
        // check comes first, so the subtraction cannot wrap below zero.
        if (searchable.size() >= patternLength && random() % 4) {
            pattern = searchable.substr(random() % (searchable.size() - patternLength + 1), patternLength);
        } else {
            for (size_t i = 0; i < patternLength; ++i)
                pattern.push_back(static_cast<char16_t>(u'a' + random() % 2));
        }

        Hits expected;
        // Goes on at at + 1, not after the hit, because overlapping hits count. The distance is
        // taken from the offsets, so it includes the tags between the units.
        for (size_t at = searchable.find(pattern); at != std::u16string::npos; at = searchable.find(pattern, at + 1))
            expected.push_back({offsets[at], offsets[at + pattern.size() - 1] - offsets[at]});
        SCOPED_TRACE(round);
        EXPECT_EQ(Search(matcher, stream.bytes(), pattern).hits, expected);
    }
}

// The 257 units are all different, so a pattern can start at only one place. The hit is at byte 2,
// behind the "x", and its last unit lies 254 units or 508 bytes further on.
TEST(KVFPatternMatcher, LongPatterns)
{
    std::u16string units;
    for (int i = 0; i < 257; ++i)
        units.push_back(static_cast<char16_t>(0x4E00 + i));
    const std::u16string first255 = units.substr(0, 255);
    const Bytes text = TagWriter().Chars(u"x" + first255 + u"y").bytes();
    CKVFPatternMatcher matcher;

    // The stream ends with the last unit of the hit, so this also checks that the end of the text
    // is not cut short.
    Scan full = Search(matcher, TagWriter().Chars(u"x" + units.substr(0, 255)).bytes(), first255);
    EXPECT_EQ(full.hits, (Hits{{2, 254 * 2}}));

    // 256 units are searched as their first 255: the 256th need not follow.
    Scan of256 = Search(matcher, text, units.substr(0, 256));
    EXPECT_EQ(of256.hits, (Hits{{2, 254 * 2}}));

    // The first 255 units are in the text, yet nothing is reported: one unit more than 256 refuses
    // the search instead of shortening the pattern.
    Scan of257 = Search(matcher, text, units);
    EXPECT_EQ(of257.result, KVF_MATCH_PATTERN_TOO_LONG);
    EXPECT_TRUE(of257.hits.empty());
}

// The text does hold "bc" at offset 2. The search without "c" in the set finds nothing and the one
// with it finds {2, 2}, so the set alone makes the difference.
TEST(KVFPatternMatcher, BlockSetWithoutAPatternUnitKeepsTheTextUnread)
{
    const Bytes stream = TagWriter().Chars(u"abc").bytes();
    CodeUnitSet lacksC;
    lacksC.Add(u'a');
    lacksC.Add(u'b');
    CKVFPatternMatcher matcher;
    Scan scan = Search(matcher, stream, u"bc", &lacksC);
    EXPECT_EQ(scan.result, KVF_MATCH_SCANNED);
    EXPECT_TRUE(scan.hits.empty());

    lacksC.Add(u'c');
    EXPECT_EQ(Search(matcher, stream, u"bc", &lacksC).hits, (Hits{{2, 2}}));
}

TEST(KVFPatternMatcher, CallbackStopsTheScan)
{
    const Bytes stream = TagWriter().Chars(u"ababab").bytes();
    int calls = 0;
    // Returns TRUE on the first call (1 < 2) and FALSE on the second. The text holds three hits,
    // so a count of 2 shows that the third was not reported.
    auto stopAtSecond = [](DWORD, DWORD, void* context) -> BOOL { return ++*static_cast<int*>(context) < 2; };
    CKVFPatternMatcher matcher;
    const std::u16string pattern = u"ab";
    EXPECT_EQ(FindPatternInBytes(&matcher, nullptr, stream.data(), static_cast<DWORD>(stream.size()), pattern.c_str(),
                                 4, stopAtSecond, &calls),
              KVF_MATCH_STOPPED);
    EXPECT_EQ(calls, 2);
}

// The first matcher is checked after the second has searched for "cd", so shared pattern storage
// would show here. GetLength counts units, 2 for a pattern passed as 4 bytes, and a matcher takes
// a longer pattern afterwards.
TEST(KVFPatternMatcher, EachMatcherKeepsItsOwnPattern)
{
    const Bytes stream = TagWriter().Chars(u"abcd").bytes();
    CKVFPatternMatcher first;
    CKVFPatternMatcher second;
    EXPECT_EQ(Search(first, stream, u"ab").hits, (Hits{{0, 2}}));
    EXPECT_EQ(Search(second, stream, u"cd").hits, (Hits{{4, 2}}));
    EXPECT_EQ(first.GetLength(), 2u);
    EXPECT_EQ(std::u16string(first.GetUnits()), u"ab");
    EXPECT_EQ(Search(first, stream, u"abcd").hits, (Hits{{0, 6}}));
}
