// Block attributes, blocks and block lists: the set-bit rule, the merge of the linked attribute
// object, the block stream and the chain values.
#include "bookfile/KVFBlock.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/BlockObjectWriter.h"

namespace {

// The dynamic_cast turns an object of the wrong class into null, so a null result means either
// that the load was refused or that the id names something else.
template <typename T>
T* Load(CKVFReader& reader, DWORD id, int mode = KVF_LOAD_NORMAL)
{
    return dynamic_cast<T*>(reader.GetObject(id, mode));
}

} // namespace

// Each field is tagged twice with different values, and the set bit left by the first tag makes
// the second one count for nothing. Width therefore stays 300, not 400, and the background keeps
// image 90, not 91.
TEST(KVFBlockAtr, FirstValueOfAFieldWins)
{
    ObjectWriter atr(7, KVF_TYPE_BLOCK_ATR);
    atr.Tag(KVF_TAG_BLOCK_WIDTH, 300)
        .Tag(KVF_TAG_BLOCK_WIDTH, 400)
        .Tag(KVF_TAG_BACKGROUND_COLOR, 0x11223344)
        .Tag(KVF_TAG_BACKGROUND_COLOR, 5);
    atr.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(1, 90)).Tag(KVF_TAG_BACKGROUND, BackgroundParameter(2, 91));
    ReaderTestBook book;
    book.Add(atr);
    auto reader = book.Open();
    auto* object = Load<CKVFBlockAtr>(*reader, 7);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_width, 300);
    EXPECT_EQ(object->m_backgroundColor, 0x11223344u);
    ASSERT_NE(object->m_pBackground, nullptr);
    EXPECT_EQ(object->m_pBackground->imageId(), 90u);
    EXPECT_EQ(object->m_setBits, KVF_BLOCKATR_WIDTH | KVF_BLOCKATR_BACKGROUND_COLOR | KVF_BLOCKATR_BACKGROUND);
}

// Three sources are ranked here for one block. Width is in both objects and the block's own 300
// beats the linked 500, height 200 comes from the link alone, and the rule code is in neither, so
// it keeps its default of 0x12. Object 9 has no link and shows the defaults.
TEST(KVFBlock, OwnTagsWinOverTheAttributeObjectWhichWinsOverDefaults)
{
    ObjectWriter atr(7, KVF_TYPE_BLOCK_ATR);
    atr.Tag(KVF_TAG_BLOCK_WIDTH, 500)
        .Tag(KVF_TAG_BLOCK_HEIGHT, 200)
        .Tag(KVF_TAG_FRAME_COLOR, 0x00FF0000)
        .Tag(KVF_TAG_BACKGROUND, BackgroundParameter(3, 33));
    ObjectWriter block(8, KVF_TYPE_BLOCK);
    // The width tag stands before the link. The block's own value has to survive the merge that
    // the link brings.
    block.Tag(KVF_TAG_BLOCK_WIDTH, 300).Tag(KVF_TAG_LINK, 7).Stream(BlockContentStream(40));
    ObjectWriter plain(9, KVF_TYPE_BLOCK);
    plain.Tag(KVF_TAG_RULE_CODE, 0x44).Stream(BlockContentStream(41));
    ReaderTestBook book;
    book.Add(atr).Add(block).Add(plain);
    auto reader = book.Open();

    // The merge must give the same result in both load modes.
    for (int mode : {KVF_LOAD_NORMAL, KVF_LOAD_LAZY}) {
        SCOPED_TRACE(mode);
        auto* merged = Load<CKVFBlock>(*reader, 8, mode);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->m_width, 300);
        EXPECT_EQ(merged->m_height, 200);
        EXPECT_EQ(merged->m_frameColor, 0x00FF0000u);
        EXPECT_EQ(merged->m_ruleCode, 0x12);
        ASSERT_NE(merged->m_pBackground, nullptr);
        EXPECT_EQ(merged->m_pBackground->mode(), 3);
        EXPECT_EQ(merged->m_pBackground->imageId(), 33u);
        auto* cachedAtr = Load<CKVFBlockAtr>(*reader, 7);
        ASSERT_NE(cachedAtr, nullptr);
        // Merging gives the block a background object of its own with the same mode and image id.
        // Sharing the attribute object's pointer would tie the two objects' lifetimes together.
        EXPECT_NE(merged->m_pBackground, cachedAtr->m_pBackground);
        // Merged fields count as set, just like the block's own. The rule code bit is missing
        // because that value is only a default.
        EXPECT_EQ(merged->m_setBits,
                  KVF_BLOCKATR_WIDTH | KVF_BLOCKATR_HEIGHT | KVF_BLOCKATR_FRAME_COLOR | KVF_BLOCKATR_BACKGROUND);
        // Each pass gives its block back to the reader before id 8 is requested again in the next
        // mode.
        reader->ReleaseObject(merged);
    }
    EXPECT_EQ(Load<CKVFBlock>(*reader, 8)->m_contentId, 40u);

    auto* object = Load<CKVFBlock>(*reader, 9);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_contentId, 41u);
    EXPECT_EQ(object->m_ruleCode, 0x44);
    // From here on the values are defaults, since object 9 carries only a rule code and a stream.
    EXPECT_EQ(object->m_width, 800);
    EXPECT_EQ(object->m_height, 600);
    EXPECT_EQ(object->m_backgroundColor, 0xFF000000u);
    EXPECT_EQ(object->m_directionCode, 0x41);
    EXPECT_EQ(object->m_frameWidth, 0);
    EXPECT_EQ(object->m_frameColor, 0x00FFFFFFu);
    EXPECT_EQ(object->m_frameStyle, 1);
    EXPECT_EQ(object->m_headMargin, 10);
    EXPECT_EQ(object->m_sideMargin, 10);
    EXPECT_EQ(object->m_footMargin, 10);
    EXPECT_EQ(object->m_pBackground, nullptr);
    // Defaults leave their bits clear, which is what lets a linked attribute object replace them.
    // Only the tagged rule code has its bit.
    EXPECT_EQ(object->m_setBits, KVF_BLOCKATR_RULE_CODE);
}

// A link to the wrong kind of object, or to no object, makes the whole block fail to load instead
// of being skipped. The accepted classes are the block attribute object and what derives from it,
// so a block may link to another block.
TEST(KVFBlock, AttributeLinkMustNameABlockAttributeObject)
{
    const struct {
        const char* name;
        DWORD link;
        bool loads;
    } cases[] = {
        {"block attribute object", 7, true},  {"another block, which derives from it", 6, true},
        {"text attribute object", 11, false}, {"page attribute object", 5, false},
        {"id not in the table", 99, false},
    };
    // Block lists follow the same link rule as blocks, so every case runs for both types.
    for (WORD type : {KVF_TYPE_BLOCK, KVF_TYPE_BLOCK_LIST}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (type == KVF_TYPE_BLOCK ? " (block)" : " (block list)"));
            ObjectWriter blockAtr(7, KVF_TYPE_BLOCK_ATR);
            blockAtr.Tag(KVF_TAG_BLOCK_HEIGHT, 123);
            ObjectWriter otherBlock(6, KVF_TYPE_BLOCK);
            otherBlock.Tag(KVF_TAG_BLOCK_HEIGHT, 123).Stream(BlockContentStream(1));
            ObjectWriter textAtr(11, KVF_TYPE_TEXT_ATR);
            ObjectWriter pageAtr(5, KVF_TYPE_PAGE_ATR);
            // Object 20 has no height of its own, so a height of 123 can only have come through
            // the link.
            ObjectWriter block(20, type);
            block.Tag(KVF_TAG_LINK, c.link).Stream(BlockContentStream(1));
            ReaderTestBook book;
            book.Add(blockAtr).Add(otherBlock).Add(textAtr).Add(pageAtr).Add(block);
            auto reader = book.Open();
            // The linked block must be in the cache: in mode 4 an object with a stream is not built.
            ASSERT_NE(reader->GetObject(6, KVF_LOAD_NORMAL), nullptr);
            // Asking for CKVFBlock also works for the block list, because the cast accepts a
            // derived class.
            auto* object = Load<CKVFBlock>(*reader, 20);
            EXPECT_EQ(object != nullptr, c.loads);
            if (object) {
                EXPECT_EQ(object->m_height, 123);
            }
        }
    }
}

// The stream of a block holds one link tag and nothing before or after it. Anything else refuses
// the block, including an empty stream and a single surplus byte, so the content id of a loaded
// block can be relied on to come from a complete link.
TEST(KVFBlock, StreamIsExactlyOneContentLink)
{
    const struct {
        const char* name;
        Bytes stream;
        bool loads;
    } cases[] = {
        {"one link", BlockContentStream(12), true},
        {"a further byte",
         [] {
             Bytes b = BlockContentStream(12);
             b.push_back(0);
             return b;
         }(),
         false},
        {"a further link", TagWriter().Tag(KVF_TAG_LINK, 12).Tag(KVF_TAG_LINK, 13).bytes(), false},
        {"a character", TagWriter().Chars(u"a").bytes(), false},
        {"another tag", TagWriter().Tag(KVF_TAG_INFO_LINK, 12).bytes(), false},
        {"a cut link",
         [] {
             // Dropping the last byte leaves the tag code whole but its parameter incomplete.
             Bytes b = BlockContentStream(12);
             b.pop_back();
             return b;
         }(),
         false},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWriter block(8, KVF_TYPE_BLOCK);
        block.Stream(c.stream, 0x300, kTestKeyBase);
        ReaderTestBook book;
        book.Add(block);
        auto reader = book.Open();
        auto* object = Load<CKVFBlock>(*reader, 8);
        EXPECT_EQ(object != nullptr, c.loads);
        if (object) {
            EXPECT_EQ(object->m_contentId, 12u);
        }
    }
}

// A block list reads its own chain tags and otherwise behaves like a block: own head margin 15,
// side margin 25 from the linked object and content id 30 from the stream. Repeated tags differ
// between the two groups, because block fields keep the first value while a chain field takes the
// last, here 72 after 71.
TEST(KVFBlockList, TakesChainValuesAndTheBlockTags)
{
    ObjectWriter atr(7, KVF_TYPE_BLOCK_ATR);
    atr.Tag(KVF_TAG_SIDE_MARGIN, 25);
    ObjectWriter list(9, KVF_TYPE_BLOCK_LIST);
    list.Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 70)
        .Tag(KVF_TAG_NEXT_BLOCK_LIST, 71)
        .Tag(KVF_TAG_BLOCK_LIST_VALUE, 3)
        .Tag(KVF_TAG_NEXT_BLOCK_LIST, 72)
        .Tag(KVF_TAG_HEAD_MARGIN, 15)
        .Tag(KVF_TAG_LINK, 7);
    list.Stream(BlockContentStream(30));
    ObjectWriter wrongAtr(10, KVF_TYPE_BLOCK_ATR);
    wrongAtr.Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 1);
    ObjectWriter block(11, KVF_TYPE_BLOCK);
    // The stream is valid, so the chain tag is the only reason for this block to be refused.
    block.Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 1).Stream(BlockContentStream(30));
    ReaderTestBook book;
    book.Add(atr).Add(list).Add(wrongAtr).Add(block);
    auto reader = book.Open();
    auto* object = Load<CKVFBlockList>(*reader, 9);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_chainLinkF544, 70u);
    EXPECT_EQ(object->m_chainLinkF545, 72u); // no set bits: the later value replaces
    EXPECT_EQ(object->m_valueF55E, 3);
    EXPECT_EQ(object->m_headMargin, 15);
    EXPECT_EQ(object->m_sideMargin, 25);
    EXPECT_EQ(object->m_contentId, 30u);
    // The chain tags belong to the block list alone.
    EXPECT_EQ(reader->GetObject(10, KVF_LOAD_NORMAL), nullptr);
    EXPECT_EQ(reader->GetObject(11, KVF_LOAD_NORMAL), nullptr);
}
