// Buttons: state blocks, the pictures and command lists of the four states, and the tags a
// button refuses.
#include "bookfile/KVFButton.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/MediaObjectWriter.h"

#include <vector>

namespace {

constexpr DWORD kButtonId = 40;

// GetNext returns the current command and moves the position on. The position becomes null after
// the last one, and is null from the start for an empty list.
std::vector<WORD> CommandCodes(const CKVFButton& button, int state)
{
    std::vector<WORD> codes;
    for (POSITION pos = button.m_commands[state].GetHeadPosition(); pos;)
        codes.push_back(button.m_commands[state].GetNext(pos)->code);
    return codes;
}

Bytes Param(std::initializer_list<BYTE> bytes) { return Bytes(bytes); }

struct ButtonBook {
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;

    // The cast is unchecked, which is enough because only a button is stored under this id. A
    // refused button stays null.
    CKVFButton* Load(ObjectWriter& button)
    {
        book.Add(button);
        reader = book.Open();
        return static_cast<CKVFButton*>(reader->GetObject(kButtonId, KVF_LOAD_NORMAL));
    }
};

} // namespace

// Tries every state with every closing code. The closing code need not belong to the state that
// was opened, and the picture must still land in the opened state, not in the one the closer
// names.
TEST(KVFButton, AnyClosingCodeClosesTheOpenBlock)
{
    for (int state = 0; state < KVF_BUTTON_STATE_COUNT; ++state) {
        for (int closer = 0; closer < KVF_BUTTON_STATE_COUNT; ++closer) {
            SCOPED_TRACE(testing::Message()
                         << "state " << state << " closed by " << std::hex << ButtonStateCloseCode(closer));
            ObjectWriter writer(kButtonId, KVF_TYPE_BUTTON);
            // The picture id depends on the state, for example 102 for state 2, so a value stored
            // under the wrong state is noticed.
            writer.Tag(ButtonStateOpenCode(state)).Tag(KVF_TAG_LINK, 100 + state).Tag(ButtonStateCloseCode(closer));
            // A second block after the first shows that the button is outside a block again.
            writer.Tag(ButtonStateOpenCode((state + 1) % 4)).Tag(ButtonStateCloseCode(closer));
            ButtonBook b;
            CKVFButton* button = b.Load(writer);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->m_statePictureIds[state], DWORD(100 + state));
            // m_parseState is the index of the open block. The state count, one past the last
            // index, means that no block is open.
            EXPECT_EQ(button->m_parseState, KVF_BUTTON_STATE_COUNT);
        }
    }
}

// Within a block, a link sets the picture of the state and command tags are appended to its list,
// while the two ignored tags are accepted and leave nothing behind. States without a block end up
// with empty lists.
TEST(KVFButton, CommandsGoToTheListOfTheirStateInFileOrder)
{
    ObjectWriter writer(kButtonId, KVF_TYPE_BUTTON);
    writer.Tag(KVF_TAG_BUTTON_FLAGS, 0x0103);
    writer.Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
        .Tag(KVF_TAG_LINK, 7)
        .Tag(KVF_TAG_BUTTON_IGNORED_1)
        .Tag(KVF_TAG_COMMAND_JUMP, Param({1, 2, 3, 4, 5, 6, 7, 8}))
        .Tag(KVF_TAG_BUTTON_IGNORED_2);
    // TwoTexts writes the command that shows up below as KVF_TAG_COMMAND_LINK. The sound stop tag
    // counts as a command as well.
    writer.Tag(KVF_TAG_SOUND_STOP).TwoTexts(9, u"page", u"target").Tag(KVF_TAG_BUTTON_NORMAL_END);
    writer.Tag(KVF_TAG_BUTTON_PRESSED_BEGIN)
        .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, Param({9, 0, 0x44, 0x33, 0x22, 0x11}))
        .Tag(KVF_TAG_COMMAND_CLOSE_POPUP)
        .Tag(KVF_TAG_BUTTON_PRESSED_END);
    ButtonBook b;
    CKVFButton* button = b.Load(writer);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_buttonFlags, 0x0103);
    EXPECT_EQ(button->m_statePictureIds[KVF_BUTTON_NORMAL], 7u);
    EXPECT_EQ(CommandCodes(*button, KVF_BUTTON_NORMAL),
              (std::vector<WORD>{KVF_TAG_COMMAND_JUMP, KVF_TAG_SOUND_STOP, KVF_TAG_COMMAND_LINK}));
    EXPECT_TRUE(CommandCodes(*button, KVF_BUTTON_FOCUSED).empty());
    EXPECT_EQ(CommandCodes(*button, KVF_BUTTON_PRESSED),
              (std::vector<WORD>{KVF_TAG_COMMAND_SHOW_OBJECT, KVF_TAG_COMMAND_CLOSE_POPUP}));
    EXPECT_TRUE(CommandCodes(*button, KVF_BUTTON_ACTIVATED).empty());

    // The commands hold their parameters: bytes of fixed parameters, the decoded record of KVF_TAG_COMMAND_LINK.
    const CList<tagKVFCmdParamSet*>& normal = button->m_commands[KVF_BUTTON_NORMAL];
    const tagKVFCmdParamSet* jump = normal.GetHead();
    ASSERT_TRUE(jump->OwnsParameter());
    // Index 7 is the last of the eight parameter bytes, so the parameter was kept in full.
    EXPECT_EQ(static_cast<const BYTE*>(jump->GetParam())[7], 8);
    const tagKVFCmdParamSet* texts = normal.GetTail();
    ASSERT_TRUE(texts->OwnsParameter());
    // This command needs a cast to the record type, since it does not hold the raw parameter bytes
    // as the others do.
    const auto* record = static_cast<const KVFTwoTextsRecord*>(texts->GetParam());
    EXPECT_EQ(record->word, 9);
    EXPECT_EQ(std::u16string(record->text2), u"target");
    const tagKVFCmdParamSet* pressed = button->m_commands[KVF_BUTTON_PRESSED].GetHead();
    ASSERT_TRUE(pressed->OwnsParameter());
    // After the two bytes 9 and 0 comes 0x44, so the bytes are kept in file order.
    EXPECT_EQ(static_cast<const BYTE*>(pressed->GetParam())[2], 0x44);
}

// Both parts of a state are optional: a block may hold commands without a picture, and a button
// may have no blocks at all. What is absent stays at picture id 0 and an empty list.
TEST(KVFButton, StatesWithoutPictureOrBlockKeepTheirDefaults)
{
    ObjectWriter withoutPicture(kButtonId, KVF_TYPE_BUTTON);
    withoutPicture.Tag(KVF_TAG_BUTTON_FOCUSED_BEGIN).Tag(KVF_TAG_COMMAND_CLOSE_POPUP).Tag(KVF_TAG_BUTTON_FOCUSED_END);
    ButtonBook b;
    CKVFButton* button = b.Load(withoutPicture);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_statePictureIds[KVF_BUTTON_FOCUSED], 0u);
    EXPECT_EQ(CommandCodes(*button, KVF_BUTTON_FOCUSED), std::vector<WORD>{KVF_TAG_COMMAND_CLOSE_POPUP});

    ObjectWriter noBlocks(kButtonId, KVF_TYPE_BUTTON);
    // The info link is accepted outside a block, unlike the picture link.
    noBlocks.Tag(KVF_TAG_INFO_LINK, 99);
    // The second button has the same id as the first, so it gets a book of its own.
    ButtonBook plain;
    button = plain.Load(noBlocks);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_infoLink, 99u);
    EXPECT_EQ(button->m_buttonFlags, 0);
    for (int state = 0; state < KVF_BUTTON_STATE_COUNT; ++state) {
        EXPECT_EQ(button->m_statePictureIds[state], 0u);
        EXPECT_TRUE(button->m_commands[state].IsEmpty());
    }
}

// One misplaced tag refuses the whole button, so a caller gets null and never a button with only
// some of its states filled in.
TEST(KVFButton, RefusesTagsOutsideTheirPlace)
{
    // Each list has one thing out of place. In the nested case the last tag could close either
    // block, as any closing code does, so the refusal has to come from the second opening code.
    const struct {
        const char* name;
        std::vector<WORD> tags; // parameters 0
    } cases[] = {
        {"a text attribute inside a block",
         {KVF_TAG_BUTTON_NORMAL_BEGIN, KVF_TAG_FONT_SIZE, KVF_TAG_BUTTON_NORMAL_END}},
        {"a block left open at the end", {KVF_TAG_BUTTON_NORMAL_BEGIN, KVF_TAG_LINK}},
        {"a block opened inside a block",
         {KVF_TAG_BUTTON_NORMAL_BEGIN, KVF_TAG_BUTTON_FOCUSED_BEGIN, KVF_TAG_BUTTON_FOCUSED_END}},
        {"a picture outside a block", {KVF_TAG_LINK}},
        {"a command outside a block", {KVF_TAG_COMMAND_CLOSE_POPUP}},
        {"a closing code outside a block", {KVF_TAG_BUTTON_NORMAL_END}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWriter writer(kButtonId, KVF_TYPE_BUTTON);
        for (WORD code : c.tags)
            writer.Tag(code, 1);
        ButtonBook b;
        EXPECT_EQ(b.Load(writer), nullptr);
    }
}
