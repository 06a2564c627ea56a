// The rename box over a category row and the search panel's edit, on the offscreen platform: the
// end-of-edit checks and their messages, Esc, Enter, the box deleting itself, the row's colours,
// and Enter in the search edit as its command. With KVF_PICTURE_DIR set, an open box is written
// there as rename-box.png.
#include "shelfui/TagItem.h"
#include "shelfui/TemporaryEditBox.h"

#include "shelf/UserTag.h"

#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Logs the two calls separately, so a test can tell a text that was only checked from one that was
// accepted.
class CRecordingEditListener : public CTemporaryEditBoxListener {
public:
    void OnEditFinished(CString text) override { finished.push_back(text.GetString()); }
    BOOL ValidateText(const CString& text) override
    {
        // Logged before the answer, so refused texts are kept too.
        validated.push_back(text.GetString());
        return accept;
    }
    std::vector<std::string> finished;
    std::vector<std::string> validated;
    BOOL accept = TRUE;
};

// Answers every message box with OK and keeps its text.
class CBoxAnswer : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        icons.push_back(box.Icon());
        // Ends the box from within its own opening notice; otherwise the modal call would wait for
        // a click that nobody makes.
        EndMessageBox(IDOK);
    }
    std::vector<std::string> texts;
    std::vector<UINT> icons;
};

// Keeps the numbers of commands that reach the parent window, then lets the base class handle them
// as usual.
class CCommandFrame : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The edit's own notices (a change) carry a code; the posted command carries none.
        if (HIWORD(wParam) == 0)
            commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    std::vector<UINT> commands;
};

struct RenameBox : ::testing::Test {
    CCommandFrame frame;
    CBoxAnswer boxes;
    CRecordingEditListener listener;
    // Declared before the row that is built on its address, so it outlives the row.
    CUserTag category{CString("小説"), 1, 0};
    std::unique_ptr<CTagItem> row;
    // Not owned: the box deletes itself when the edit ends, and from then on this pointer must not
    // be used.
    CTemporaryEditBox* box = nullptr;

    void SetUp() override
    {
        RegisterStandardControls();
        ASSERT_TRUE(frame.CreateEx(0, WC_STATIC, u"本棚", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr));
        // Must be in place before an edit can end, since a refused text opens a message box that
        // needs an answer.
        SetMessageBoxObserver(&boxes);
        row = std::make_unique<CTagItem>(&category);
        box = row->CreateRenameEdit(&frame, RECT{0, 20, 300, 45}, &listener);
        ASSERT_NE(nullptr, box);
        PumpWindowEvents();
    }
    void TearDown() override
    {
        // Asks the window handle and not the box pointer, which may already point at a deleted
        // object.
        if (BoxOpen())
            box->DestroyWindow();
        SetMessageBoxObserver(nullptr);
        frame.DestroyWindow();
        PumpWindowEvents();
    }
    // Tests store box->m_hWnd in boxHandle first, while the box is alive. With the handle still
    // null this reports a closed box.
    BOOL BoxOpen() { return ::IsWindow(boxHandle); }
    // Replaces the whole text at once; no key messages are sent.
    void Type(const std::u16string& text) { box->SetWindowText(text.c_str()); }
    // A click elsewhere: the frame takes the focus.
    void FocusElsewhere()
    {
        // Taking the focus away is what starts the end-of-edit checks; the pump then delivers
        // whatever was posted.
        frame.SetFocus();
        PumpWindowEvents();
    }
    HWND boxHandle = nullptr;
};

TEST_F(RenameBox, LaysOverTheRowWithItsColoursAndName)
{
    boxHandle = box->m_hWnd;
    EXPECT_EQ(u"小説", box->GetWindowText());
    EXPECT_EQ(0xE4E4E4u, box->GetBackgroundColour()); // an empty category's grey
    EXPECT_EQ(box, CWnd::GetFocus());
    RECT rect;
    box->GetWindowRect(&rect);
    // The row is (0, 20, 300, 45) and the frame stands at the screen's origin, so the box is inset
    // by 6 pixels at the sides and 4 at top and bottom.
    EXPECT_EQ(6, rect.left);
    EXPECT_EQ(24, rect.top);
    EXPECT_EQ(294, rect.right);
    EXPECT_EQ(41, rect.bottom);
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto picture = CaptureWindowPicture(frame.m_hWnd);
        ASSERT_NE(nullptr, picture);
        picture->SavePng(std::string(folder) + "/rename-box.png");
    }
}

TEST_F(RenameBox, SixteenCharactersPassSeventeenAreRefused)
{
    boxHandle = box->m_hWnd;
    // Ten numerals and then seven more: one above the limit of 16.
    const std::u16string seventeen = u"一二三四五六七八九十一二三四五六七";
    Type(seventeen);
    FocusElsewhere();
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ("制限文字数(16文字）以下で入力してください", boxes.texts[0]);
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.icons[0]);
    EXPECT_TRUE(BoxOpen());
    // A refusal loses nothing: the text stays as typed and the box gets the focus back.
    EXPECT_EQ(seventeen, box->GetWindowText());
    EXPECT_EQ(box, CWnd::GetFocus());
    EXPECT_TRUE(listener.finished.empty());

    // Dropping the first character leaves exactly 16, the longest text that passes.
    Type(seventeen.substr(1));
    FocusElsewhere();
    EXPECT_EQ(1u, boxes.texts.size());
    EXPECT_EQ((std::vector<std::string>{"二三四五六七八九十一二三四五六七"}), listener.finished);
    // One entry in both logs: the text of 17 was refused before the listener was asked about it.
    EXPECT_EQ(listener.finished, listener.validated);
    EXPECT_FALSE(BoxOpen()); // gone, and deleted itself
}

TEST_F(RenameBox, AnEmptiedBoxAndAClickElsewhereAskForText)
{
    boxHandle = box->m_hWnd;
    Type(u"");
    FocusElsewhere();
    // One message for one loss of focus: the box it shows starts no second check.
    EXPECT_EQ((std::vector<std::string>{"文字を入力してから決定してください"}), boxes.texts);
    EXPECT_TRUE(BoxOpen());
    // An empty text is turned away before the listener is asked.
    EXPECT_TRUE(listener.validated.empty());
}

TEST_F(RenameBox, ARefusedNameKeepsTheBoxWithoutAMessageOfItsOwn)
{
    boxHandle = box->m_hWnd;
    // The text is short enough for the box's own checks, so the refusal comes from the listener
    // alone.
    listener.accept = FALSE;
    Type(u"Others");
    FocusElsewhere();
    EXPECT_EQ((std::vector<std::string>{"Others"}), listener.validated);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(BoxOpen());
    EXPECT_TRUE(listener.finished.empty());
}

TEST_F(RenameBox, EscReportsAnEmptyTextUnvalidated)
{
    boxHandle = box->m_hWnd;
    Type(u"新しい名前");
    box->SendMessage(WM_CHAR, VK_ESCAPE, 0);
    PumpWindowEvents();
    // Esc still reports once, with an empty text in place of the typed one, so a listener has to
    // treat an empty text as a cancelled edit.
    EXPECT_EQ((std::vector<std::string>{""}), listener.finished);
    EXPECT_TRUE(listener.validated.empty());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(BoxOpen());
}

TEST_F(RenameBox, EnterEndsTheEditAsAClickElsewhere)
{
    boxHandle = box->m_hWnd;
    Type(u"随筆");
    box->SendMessage(WM_CHAR, VK_RETURN, 0);
    PumpWindowEvents();
    // The same outcome as losing the focus: one report with the typed text, and the box is gone.
    EXPECT_EQ((std::vector<std::string>{"随筆"}), listener.finished);
    EXPECT_FALSE(BoxOpen());
}

TEST(EditEx, EnterPostsTheBoxCommand)
{
    RegisterStandardControls();
    CCommandFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, WC_STATIC, u"検索", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr));
    CEditEx edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 20}, &frame, 120));
    edit.SetWindowText(u"猫");
    // An ordinary character changes the text but must not post the command; it is there to show
    // the difference from Enter.
    edit.SendMessage(WM_CHAR, 'a', 0);
    edit.SendMessage(WM_CHAR, VK_RETURN, 0);
    // The command is posted, not sent, so it reaches the frame during this pump.
    PumpWindowEvents();
    // Exactly one entry, the edit's own id of 120 given to Create: the letter added none.
    EXPECT_EQ((std::vector<UINT>{120}), frame.commands);
    // Enter is used up as a command and leaves no carriage return in the text.
    EXPECT_EQ(std::u16string::npos, edit.GetWindowText().find(u'\r'));
    edit.DestroyWindow();
    frame.DestroyWindow();
    PumpWindowEvents();
}

} // namespace
