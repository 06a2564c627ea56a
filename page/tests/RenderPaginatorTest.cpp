// The element list of builder-book pages: begins, tags, characters and ends in reading order,
// Latin words, gaiji and plots with their fallbacks, block-list chains, the pairing, the
// alternative texts, and damaged books whose links loop or nest without end.
#include "page/RenderPaginator.h"

#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderElement.h"
#include "render/RenderStatus.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/TestFontBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr DWORD kFontId = 50;
constexpr char16_t kGaijiFace[] = u"Test Gaiji";

std::string Utf8(char16_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The list as text, one token per element: "<type.id" a begin (":role" when not 0), ">type.id"
// an end, "[" and "]" a Latin word, a tag by its hex code, a character as itself; "~n" names the
// index of the partner.
std::string Describe(const SRenderElementNode* head)
{
    std::map<const SRenderElementNode*, int> index;
    int i = 0;
    for (const SRenderElementNode* node = head; node; node = node->next)
        index[node] = i++;
    std::string out;
    for (const SRenderElementNode* node = head; node; node = node->next) {
        const SRenderElement& e = *node->element;
        if (!out.empty())
            out += ' ';
        switch (e.kind) {
        case RENDER_ELEMENT_BEGIN:
            out += "<" + std::to_string(e.code) + "." + std::to_string(e.value);
            if (e.extra)
                out += ":" + std::to_string(e.extra);
            break;
        case RENDER_ELEMENT_END:
            out += ">" + (e.code > 0xFF ? Hex(e.code) : std::to_string(e.code) + "." + std::to_string(e.value));
            break;
        case RENDER_ELEMENT_TAG:
            out += e.code == PseudoCode::kBeginWord ? "[" : e.code == PseudoCode::kEndWord ? "]" : Hex(e.code);
            break;
        default:
            out += Utf8(e.code);
            break;
        }
        if (node->partner)
            out += "~" + std::to_string(index.at(node->partner));
    }
    return out;
}

Bytes GaijiFontFile()
{
    TestFontDescription description;
    description.family = kGaijiFace;
    description.glyphs = {{0xE000, 100, 0, 900, 700}};
    const std::vector<uint8_t> data = BuildTestFont(description);
    return Bytes(data.begin(), data.end());
}

Bytes PlotTextParameter(DWORD objectId)
{
    Bytes parameter;
    AppendLE16(parameter, 0);
    AppendLE32(parameter, objectId);
    AppendLE16(parameter, 0);
    return parameter;
}

class PaginatorTest : public ::testing::Test {
public:
    void Add(ObjectWriter object) { book.Add(object); }
    void Text(DWORD id, const TagWriter& stream, WORD type = KVF_TYPE_TEXT)
    {
        Add(ObjectWriter(id, type).Stream(stream.bytes()));
    }
    void Linking(DWORD id, WORD type, const std::vector<DWORD>& ids)
    {
        TagWriter stream;
        for (DWORD linked : ids)
            stream.Tag(KVF_TAG_LINK, linked);
        Text(id, stream, type);
    }
    void BlockList(DWORD id, DWORD previous, DWORD next, DWORD content)
    {
        Add(ObjectWriter(id, KVF_TYPE_BLOCK_LIST)
                .Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, previous)
                .Tag(KVF_TAG_NEXT_BLOCK_LIST, next)
                .Stream(BlockContentStream(content)));
    }
    void Font()
    {
        ObjectWriter font(kFontId, KVF_TYPE_FONT);
        font.CountedText(KVF_TAG_FONT_FACE, kGaijiFace)
            .Stream(GaijiFontFile(), KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
        Add(std::move(font));
    }
    std::string Build(DWORD pageId)
    {
        reader = book.Open();
        paginator.Init(reader.get(), &manager);
        head = paginator.BuildPageElements(pageId);
        return head ? Describe(head) : "null";
    }
    ~PaginatorTest() override { CRenderPaginator::FreeElements(&head); }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    SRenderElementNode* head = nullptr;
};

} // namespace

TEST_F(PaginatorTest, APageListsItsPartsBlocksAndTextsInReadingOrder)
{
    Add(ObjectWriter(10, KVF_TYPE_PAGE)
            .Tag(KVF_TAG_ODD_HEADER, 11)
            .Tag(KVF_TAG_EVEN_HEADER, 12)
            .Tag(KVF_TAG_EVEN_FOOTER, 13)
            .Stream(TagWriter()
                        .Tag(KVF_TAG_LINK, 20)
                        .Tag(KVF_TAG_LINK, 30)
                        .Tag(KVF_TAG_LINK, 31)
                        .Tag(KVF_TAG_LINK, 32)
                        .bytes()));
    Text(11, TagWriter().Chars(u"h1"), KVF_TYPE_HEADER);
    Text(12, TagWriter().Chars(u"柱"), KVF_TYPE_HEADER);
    Text(13, TagWriter().Chars(u"f"), KVF_TYPE_FOOTER);
    Add(ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)));
    // A lone letter between kanji, a word that a font-size tag does not end, one that a paragraph
    // end does, and one-letter runs before a kanji and at the stream's end.
    Text(21, TagWriter()
                 .Chars(u"本A語AB")
                 .Tag(KVF_TAG_FONT_SIZE, 12)
                 .Chars(u"cd")
                 .Tag(KVF_TAG_PARAGRAPH_END)
                 .Chars(u"e語x"));
    BlockList(30, 0, 31, 35);
    BlockList(31, 30, 32, 36);
    BlockList(32, 31, 0, 37);
    Text(35, TagWriter().Chars(u"甲"));
    Text(36, TagWriter().Chars(u"乙"));
    Text(37, TagWriter().Chars(u"Zz"), KVF_TYPE_SIMPLE_TEXT);
    EXPECT_EQ(Build(10), "<2.10 <3.11:1~6 [~5 h 1 ]~2 >3.11~1 <3.12:3~9 柱 >3.12~7 <4.13:4~12 f >4.13~10 "
                         "<6.20~30 <10.21~29 本 A 語 [~24 A B F511 c d ]~18 F5A2 e 語 x >10.21~14 >6.20~13 "
                         "<9.30:1~35 <10.35~34 甲 >10.35~32 >9.30~31 <9.31:2~40 <10.36~39 乙 >10.36~37 >9.31~36 "
                         "<9.32:3~48 <10.37~47 [~46 Z z ]~43 >10.37~42 >9.32~41");
    // The chain runs from the first member through the middle one to the last.
    std::vector<DWORD> chain;
    for (const SRenderElementNode* node = head; node; node = node->next)
        if (node->element->kind == RENDER_ELEMENT_BEGIN && node->element->code == KVF_TYPE_BLOCK_LIST) {
            const SRenderElementNode* link = node->element->chainLink;
            chain.push_back(link ? link->element->value : 0);
        }
    EXPECT_EQ(chain, (std::vector<DWORD>{31, 32, 0}));
    // Every element starts pending and unexpanded; a short parameter is the tag's value.
    for (const SRenderElementNode* node = head; node; node = node->next) {
        EXPECT_EQ(node->element->flags, RENDER_ELEMENT_NEW);
        if (node->element->IsTag(KVF_TAG_FONT_SIZE)) {
            EXPECT_EQ(node->element->extra, 12u);
        }
    }
}

// A gaiji whose embedded font draws the glyph is listed as its tag and the glyph; one whose font
// is missing, or does not have the glyph, or names no face, becomes its fallback text, and its end
// tag gives no element. A plot lists its object, or its own text when the object is missing or
// not named; only the missing one is reported as a refused link.
TEST_F(PaginatorTest, GaijiAndPlotsFallBackToTheirOwnTexts)
{
    struct Sink : IRenderErrorSink {
        void LayoutError(Kind kind, DWORD, DWORD objectId, DWORD code) override
        {
            seen.push_back({kind, objectId, code});
        }
        std::vector<std::tuple<Kind, DWORD, DWORD>> seen;
    } sink;
    paginator.SetErrorSink(&sink);
    Font();
    Linking(10, KVF_TYPE_PAGE, {20});
    Add(ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)));
    Text(21, TagWriter()
                 .Gaiji(kFontId, kGaijiFace, 0xE000, u"〓")
                 .Tag(KVF_TAG_GAIJI_END)
                 .Gaiji(999, kGaijiFace, 0xE000, u"(a)")
                 .Tag(KVF_TAG_GAIJI_END)
                 .Gaiji(kFontId, kGaijiFace, 0xE001, u"〒")
                 .Tag(KVF_TAG_GAIJI_END)
                 .Gaiji(kFontId, u"", 0xE000, u"b")
                 .Tag(KVF_TAG_GAIJI_END)
                 .Plot(1, 2, 41, 0, u"図")
                 .Plot(1, 2, 998, 0, u"代替")
                 .Plot(1, 2, 0, 0, u"字")
                 .Tag(KVF_TAG_PLOT_TEXT, PlotTextParameter(42)));
    Text(41, TagWriter().Chars(u"絵"));
    Text(42, TagWriter().Chars(u"ok"));
    EXPECT_EQ(Build(10), "<2.10 <6.20~32 <10.21~31 F5A5~5 \uE000 F5A6~3 ( a ) 〒 b "
                         "F5D1~15 <10.41~14 絵 >10.41~12 >F5D1~11 F5D1~19 代 替 >F5D1~16 F5D1~22 字 >F5D1~20 "
                         "F5D9~30 <10.42~29 [~28 o k ]~25 >10.42~24 >F5D9~23 >10.21~2 >6.20~1");
    EXPECT_EQ(paginator.GetBuildError(), 4u); // the plot's missing object
    paginator.SetErrorSink(nullptr);
    using Seen = std::tuple<IRenderErrorSink::Kind, DWORD, DWORD>;
    EXPECT_EQ(sink.seen, (std::vector<Seen>{{IRenderErrorSink::kRefusedLink, 998, 4}}));
}

// The second text of an alternative-text record stands in for the first where the face cannot
// draw it; an odd first length, or no second text, keeps the first.
TEST_F(PaginatorTest, AlternateTextTakesTheTextTheFaceCanDraw)
{
    struct Case {
        const char* name;
        std::u16string first, second;
        const char16_t* face;
        const char* expected;
    };
    const Case cases[] = {
        {"drawable", u"漢", u"kan", u"IPAMincho", "漢"},
        {"not drawable", u"\u3190", u"kan", u"IPAMincho", "k a n"},
        {"no second text", u"\u3190", u"", u"IPAMincho", "\u3190"},
        {"no first text", u"", u"kan", u"IPAMincho", "k a n"},
        {"no face", u"漢", u"kan", nullptr, "k a n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook fresh;
        std::swap(book.builder, fresh.builder);
        CRenderPaginator::FreeElements(&head);
        Text(10, TagWriter().Chars(u"あ").MarkedTexts(c.first, c.second).Chars(u"い"), KVF_TYPE_PAGE);
        ASSERT_EQ(Build(10), "<2.10 あ F5CB い");
        SRenderElement* tag = head->next->next->element;
        tag->ownsParameter = 0;
        auto* record = static_cast<KVFMarkedTextsRecord*>(tag->GetParam());
        SRenderElementNode* last = paginator.InsertAlternateText(head->next->next, record, tag->value, c.face);
        EXPECT_EQ(Describe(head), std::string("<2.10 あ F5CB ") + c.expected + (last->next ? " い" : ""));
        EXPECT_EQ(last->next->element->code, u'い');
        reader.reset();
    }
}

// Links that lead back into an object being read, or nest deeper than any book needs, fail that
// link with error 8; the rest of the page stays.
TEST_F(PaginatorTest, LinksThatLoopOrNestWithoutEndAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(PaginatorTest&)> make;
        const char* expected;
    };
    const Case cases[] = {
        {"a page that links itself",
         [](PaginatorTest& t) {
             t.Text(10, TagWriter().Chars(u"前").Tag(KVF_TAG_LINK, 10).Chars(u"後"), KVF_TYPE_PAGE);
         },
         "<2.10 前 後"},
        {"a cycle of blocks",
         [](PaginatorTest& t) {
             t.Linking(10, KVF_TYPE_PAGE, {20});
             t.Linking(20, KVF_TYPE_BLOCK, {21});
             t.Linking(21, KVF_TYPE_MINI_PAGE, {20, 22});
             t.Text(22, TagWriter().Chars(u"字"));
         },
         "<2.10 <6.20~7 <8.21~6 <10.22~5 字 >10.22~3 >8.21~2 >6.20~1"},
        {"a cycle through a sound",
         [](PaginatorTest& t) {
             Bytes sound;
             AppendLE32(sound, 0);
             AppendLE32(sound, 10);
             t.Text(10, TagWriter().Tag(KVF_TAG_PUT_POSITION, sound).Chars(u"音"), KVF_TYPE_PAGE);
         },
         "<2.10 F549 音"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook fresh;
        std::swap(book.builder, fresh.builder);
        CRenderPaginator::FreeElements(&head);
        c.make(*this);
        EXPECT_EQ(Build(10), c.expected);
        EXPECT_EQ(paginator.GetBuildError(), 8u);
        reader.reset();
    }
}

TEST_F(PaginatorTest, NestingAndListSizeAreBounded)
{
    // Blocks nested 40 deep: the levels past the limit are refused.
    Linking(10, KVF_TYPE_PAGE, {100});
    for (DWORD level = 0; level < 40; ++level)
        Linking(100 + level, KVF_TYPE_BLOCK, {101 + level});
    Text(140, TagWriter().Chars(u"底"));
    ASSERT_NE(Build(10), "null");
    int begins = 0;
    for (const SRenderElementNode* node = head; node; node = node->next)
        begins += node->element->kind == RENDER_ELEMENT_BEGIN;
    EXPECT_EQ(begins, int(CRenderPaginator::kMaxNesting));
    EXPECT_EQ(paginator.GetBuildError(), 8u);
    CRenderPaginator::FreeElements(&head);

    // A mini page that links the next one four times, 16 levels deep, would list 4^16 texts.
    paginator.m_elementLimit = 5000;
    for (DWORD level = 0; level < 16; ++level)
        Linking(200 + level, KVF_TYPE_MINI_PAGE, std::vector<DWORD>(4, 201 + level));
    Text(216, TagWriter().Chars(u"多"));
    Linking(11, KVF_TYPE_PAGE, {200});
    reader = book.Open();
    paginator.Init(reader.get(), &manager);
    head = paginator.BuildPageElements(11);
    ASSERT_NE(head, nullptr);
    size_t count = 0;
    for (const SRenderElementNode* node = head; node; node = node->next)
        ++count;
    // Past the limit only the ends of the objects still open are added.
    EXPECT_LE(count, paginator.m_elementLimit + CRenderPaginator::kMaxNesting);
    EXPECT_EQ(paginator.GetBuildError(), 8u);
}

TEST_F(PaginatorTest, APageThatCannotBeReadGivesNoList)
{
    EXPECT_EQ(Build(10), "null");
    EXPECT_EQ(paginator.GetBuildError(), 4u);
    // A stream that does not end where its length says: the page's own build fails.
    Add(ObjectWriter(11, KVF_TYPE_PAGE).Stream(TagWriter().Chars(u"字").Raw({0xF5}).bytes()));
    EXPECT_EQ(Build(11), "null");
    EXPECT_EQ(paginator.GetBuildError(), 8u);
}
