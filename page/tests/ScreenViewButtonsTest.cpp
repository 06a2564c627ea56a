// Buttons on builder books: a press that plays a sound and then jumps, a jump from a pop-up
// window carried out by the main pair, Tab and Shift+Tab across page turns and during a wait,
// the pop-up window size, links to other books and web addresses, and the records of deferred
// actions.
#include "page/tests/ButtonBookFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "page/ContentsView.h"
#include "platform/TextConv.h"
#include "platform/window/Browser.h"
#include "platform/window/MessageBox.h"
#include "tests/support/FakeBookLookup.h"

#include <cstring>

using namespace buttonbook;

namespace {

// Records each message box and answers it at once.
class BoxRecorder : public CMessageBoxObserver {
public:
    // The destructor passes null instead of putting an earlier observer back, so two recorders
    // must not overlap: the end of one would leave the other recording nothing.
    BoxRecorder() { SetMessageBoxObserver(this); }
    ~BoxRecorder() override { SetMessageBoxObserver(nullptr); }
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        boxes.push_back(box);
        // The box is ended inside the callback that announces it, so a test never waits for a
        // click. The copy in boxes is taken first and stays readable afterwards.
        EndMessageBox(IDOK);
    }
    std::vector<MessageBoxInfo> boxes;
};

// The text a message box shows for a string id.
std::u16string MessageText(UINT id)
{
    CString text;
    if (text.LoadString(id))
        return Utf8ToUtf16(text.GetString());
    // An id whose string cannot be loaded becomes its number in brackets, so 6317 gives "(6317)"
    // and a failed comparison still tells which message was expected.
    return Utf8ToUtf16("(" + std::to_string(id) + ")");
}

// Takes the addresses handed to the desktop's opener instead of opening them.
struct OpenerRecorder {
    OpenerRecorder()
    {
        // The lambda keeps this recorder's address, so the recorder must stay where it was built,
        // and the destructor has to take the lambda away before the members it uses are gone.
        SetWebAddressOpener([this](const std::string& url) {
            opened.push_back(url);
            // The flag is read at each call, so a test can set starts to false midway to play a
            // browser that fails to start. The address is recorded in either case.
            return starts;
        });
    }
    ~OpenerRecorder() { SetWebAddressOpener({}); }
    std::vector<std::string> opened;
    bool starts = true;
};

// A link parameter as the book reader decodes it.
struct Link {
    // The record points into the target string of this same object, so a Link is built in place
    // and outlives the call that reads the record. A copy would still point at the first object's
    // text.
    Link(WORD kind, std::u16string text) : target(std::move(text))
    {
        record.word = kind;
        // The length is in bytes, not characters: the nine letters of KNOWNBOOK give 18.
        record.length1 = static_cast<WORD>(target.size() * 2);
        record.length2 = 0;
        record.text1 = target.c_str();
        record.text2 = u"";
    }
    std::u16string target;
    KVFTwoTextsRecord record{};
};

// The Link is a local that lives until DoLink has returned. The tests expect 0 for a refused link,
// -1 for a book that was found and 1 for a web address handed to the opener.
int LinkResult(CScreenViewManager& c, WORD kind, const std::u16string& target)
{
    Link link(kind, target);
    return c.DoLink(&link.record);
}

// Takes the deferred actions posted to the view's window and runs them on the main controller,
// as the view does; the number run.
int DeliverDeferredActions(FakeEBookView& view, CScreenViewManager& main)
{
    int delivered = 0;
    MSG msg;
    // The filter's lowest and highest message are the same, so other messages, such as a posted
    // WM_COMMAND, stay in the queue for the test to look at. Removing each message makes sure its
    // action is run once.
    while (::PeekMessage(&msg, view.window.GetSafeHwnd(), UM_DEFERRED_ACTION, UM_DEFERRED_ACTION, PM_REMOVE)) {
        // The first message parameter carries the command's tag and the second the key of the
        // waiting record. The record itself never travels in the message.
        main.RunDeferredAction(static_cast<DWORD>(msg.wParam), msg.lParam);
        ++delivered;
    }
    return delivered;
}

} // namespace

// Two rounds on one book: first the jump waits for the sound and is made when it ends, then the
// same wait is broken by pressing another button, which must discard the jump for good.
TEST(ScreenViewButtonsTest, APressThatPlaysASoundJumpsOnlyWhenTheSoundHasEnded)
{
    ButtonBook book;
    const DWORD sound = book.Sound(30, false);
    // The buttons' ids are taken first and their objects written once the pages' ids are known.
    const DWORD playThenJump = book.nextId++;
    const DWORD jumpOnly = book.nextId++;
    const DWORD first = book.PageWithButtons({playThenJump, jumpOnly});
    book.PageWithButtons({});
    const DWORD third = book.PageWithButtons({});
    const DWORD fourth = book.PageWithButtons({});
    {
        // The commands run in the order they are written, so the sound has to come before the jump
        // for the jump to be what waits. The list for state 2 is the one a press runs.
        ObjectWriter a(playThenJump, KVF_TYPE_BUTTON);
        a.Tag(ButtonStateOpenCode(2))
            .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, ShowParam(0, sound))
            .Tag(KVF_TAG_COMMAND_JUMP, JumpParam(fourth));
        a.Tag(ButtonStateCloseCode(2));
        book.book.Add(a);
        // This button's list holds no sound, so its jump is made within the press itself.
        ObjectWriter b(jumpOnly, KVF_TYPE_BUTTON);
        b.Tag(ButtonStateOpenCode(2)).Tag(KVF_TAG_COMMAND_JUMP, JumpParam(third)).Tag(ButtonStateCloseCode(2));
        book.book.Add(b);
    }
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    // The book's first page stands on the second screen with a blank before it, which is why the
    // pair reads 0 and then the page.
    ASSERT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
    ASSERT_EQ(viewer.Buttons().size(), 2u);

    // Pressed with Enter: the sound plays and the list waits.
    c.NextButton();
    ASSERT_EQ(c.m_focusButton, viewer.Buttons()[0]);
    ASSERT_TRUE(c.EnterPress());
    EXPECT_EQ(c.m_pendingKind, SVM_PENDING_BUTTON);
    EXPECT_TRUE(viewer.manager->IsSoundPlaying(2));
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
    c.NextButton();
    EXPECT_EQ(c.m_focusButton, viewer.Buttons()[0]) << "Tab waits while a button action waits";

    // The test reports the end of the sound itself, so the result does not depend on how long the
    // sound really plays. The call takes the list up again at the command after the sound.
    c.OnSoundEnded();
    EXPECT_EQ(c.m_pendingKind, SVM_PENDING_NONE);
    const std::vector<DWORD> afterJump = viewer.PairPages();
    // Only the presence of the page is checked, since which screen of the pair it falls on is not
    // what this test is about.
    EXPECT_TRUE(afterJump[0] == fourth || afterJump[1] == fourth);

    // Again, with the other button pressed while the jump waits: the waiting jump is dropped.
    ASSERT_TRUE(c.JumpToLocation(PageStart(first)));
    // The buttons are asked for again because the pair was left and laid out anew by the jumps, so
    // pointers taken before them are not relied on.
    std::vector<CRenderButtonInfo*> buttons = viewer.Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(c.ExecuteButtonAction(buttons[0], 2, FALSE));
    ASSERT_EQ(c.m_pendingKind, SVM_PENDING_BUTTON);
    // The second press succeeds although a button action is pending. It replaces the waiting list
    // instead of queueing behind it, unlike Tab, which was held back above.
    ASSERT_TRUE(c.ExecuteButtonAction(buttons[1], 2, FALSE));
    const std::vector<DWORD> pair = viewer.PairPages();
    EXPECT_TRUE(pair[0] == third || pair[1] == third);
    // If the first button's list were still held, this call would resume it and move the pair from
    // the third page to the fourth.
    c.OnSoundEnded();
    EXPECT_EQ(viewer.PairPages(), pair) << "the dropped jump does not come back";
}

// Press and release have separate lists: state 2 plays the sound and state 3 jumps. A quick
// release arrives while the first list still waits, and it must be neither lost nor run early.
TEST(ScreenViewButtonsTest, AReleaseDuringTheSoundOfAPressActivatesTheButtonWhenTheSoundEnds)
{
    ButtonBook book;
    const DWORD sound = book.Sound(30, false);
    const DWORD button = book.nextId++;
    const DWORD first = book.PageWithButtons({button});
    book.PageWithButtons({});
    book.PageWithButtons({});
    const DWORD fourth = book.PageWithButtons({});
    ObjectWriter object(button, KVF_TYPE_BUTTON);
    object.Tag(ButtonStateOpenCode(2))
        .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, ShowParam(0, sound))
        .Tag(ButtonStateCloseCode(2));
    object.Tag(ButtonStateOpenCode(3)).Tag(KVF_TAG_COMMAND_JUMP, JumpParam(fourth)).Tag(ButtonStateCloseCode(3));
    book.book.Add(object);
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));

    c.NextButton();
    ASSERT_TRUE(c.EnterPress());
    ASSERT_EQ(c.m_pendingKind, SVM_PENDING_BUTTON);
    // The release is accepted, yet only remembered: the button stays in state 2 and the pair stays
    // put until the sound is over.
    ASSERT_TRUE(c.EnterRelease());
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first})) << "the release waits for the sound";
    EXPECT_EQ(c.m_focusButton->m_state, 2);

    // This one call does two things in turn: it finishes the press list, which has nothing left
    // after the sound, and then carries out the remembered release with its jump.
    c.OnSoundEnded();
    const std::vector<DWORD> pair = viewer.PairPages();
    EXPECT_TRUE(pair[0] == fourth || pair[1] == fourth);
}

TEST(ScreenViewButtonsTest, AWindowObjectOpensItsOwnPanePairAndTheListGoesOnWhenItCloses)
{
    ButtonBook book;
    const DWORD button = book.nextId++;
    const DWORD window = book.nextId++;
    const DWORD first = book.PageWithButtons({button});
    book.PageWithButtons({});
    const DWORD third = book.PageWithButtons({});
    {
        // The window object is laid out like a page of its own: it carries a width, a height and a
        // stream that links the text block to show.
        TagWriter links;
        links.Tag(KVF_TAG_LINK, book.writer.TextBlock(Utf16Bytes(u"窓の本文。")));
        ObjectWriter object(window, KVF_TYPE_WINDOW);
        object.Tag(KVF_TAG_WINDOW_WIDTH, 300).Tag(KVF_TAG_WINDOW_HEIGHT, 200).Stream(links.bytes());
        book.book.Add(object);
        ObjectWriter b(button, KVF_TYPE_BUTTON);
        b.Tag(ButtonStateOpenCode(2))
            .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, ShowParam(0, window))
            .Tag(KVF_TAG_COMMAND_JUMP, JumpParam(third));
        b.Tag(ButtonStateCloseCode(2));
        book.book.Add(b);
    }
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    // The status is copied before the press, so that what the pop-up was given can be compared
    // with where the main pair stood when it opened.
    const _SVMStatus shown = c.m_status;

    c.NextButton();
    ASSERT_TRUE(c.EnterPress());
    ASSERT_EQ(viewer.view.openedPopups.size(), 1u);
    const FakeEBookView::OpenedPopup& popup = viewer.view.openedPopups[0];
    // The pop-up's location names the window object where a page id would stand, while its return
    // location is the main pair's. It takes over the percentage but starts with its own split and
    // zoom settings.
    EXPECT_EQ(popup.status.location.pageId, window);
    EXPECT_TRUE(popup.status.returnLocation.SamePosition(shown.location));
    EXPECT_EQ(popup.status.splitPage, 1u);
    EXPECT_EQ(popup.status.zoomMode, 0u);
    EXPECT_EQ(popup.status.normalPercentage, shown.normalPercentage);
    // Here the rectangle only has to be non-empty; its exact size is worked out in the test of the
    // pop-up window's size.
    EXPECT_GT(popup.rect.right, popup.rect.left);
    EXPECT_GT(popup.rect.bottom, popup.rect.top);
    EXPECT_EQ(c.m_pendingKind, SVM_PENDING_BUTTON) << "the list waits for the pop-up window";
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));

    // The view closes the pop-up pair and resumes the controller that becomes active.
    EXPECT_TRUE(c.ResumePendingAction());
    const std::vector<DWORD> pair = viewer.PairPages();
    EXPECT_TRUE(pair[0] == third || pair[1] == third);
    // The first resume used up the waiting list, so a second one finds nothing to do and says so.
    EXPECT_FALSE(c.ResumePendingAction());
}

TEST(ScreenViewButtonsTest, AJumpThatCannotBeLaidOutLetsTheListGoOn)
{
    ButtonBook book;
    const DWORD button = book.nextId++;
    // This id is reserved but no object is ever written for it, so a jump to it has nothing to lay
    // out.
    const DWORD missing = book.nextId++;
    const DWORD first = book.PageWithButtons({button});
    book.PageWithButtons({});
    const DWORD third = book.PageWithButtons({});
    ObjectWriter object(button, KVF_TYPE_BUTTON);
    // The two jumps stand in one list, the impossible one first. Only if its failure does not end
    // the list is the third page reached.
    object.Tag(ButtonStateOpenCode(2))
        .Tag(KVF_TAG_COMMAND_JUMP, JumpParam(missing))
        .Tag(KVF_TAG_COMMAND_JUMP, JumpParam(third));
    object.Tag(ButtonStateCloseCode(2));
    book.book.Add(object);
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));

    c.NextButton();
    ASSERT_TRUE(c.EnterPress());
    const std::vector<DWORD> pair = viewer.PairPages();
    EXPECT_TRUE(pair[0] == third || pair[1] == third);
    // One entry means that only the jump that succeeded was recorded. A failed jump that left an
    // entry would give Back a step that goes nowhere.
    EXPECT_EQ(c.m_history.GetCount(), 1);
}

TEST(ScreenViewButtonsTest, AJumpInsideAPopupWindowIsMadeByTheMainPair)
{
    ButtonBook book;
    const DWORD first = book.PageWithButtons({});
    book.PageWithButtons({});
    const DWORD third = book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& main = viewer.controller;
    ASSERT_TRUE(main.OpenBook(nullptr));
    // This is the status the history must hold after the jump, so that Back returns to the main
    // pair's own place and not to one inside the pop-up.
    const _SVMStatus before = main.m_status;

    CScreenViewManager popup;
    // The pop-up controller borrows the view, reader and manager of the main one. The shared view
    // is what lets an action posted by the pop-up reach the main pair.
    ASSERT_TRUE(popup.InitializePopup(&viewer.view, viewer.reader.get(), viewer.manager.get(), RECT{0, 0, 300, 400},
                                      TRUE, &viewer.view.window, nullptr, nullptr));
    ASSERT_TRUE(popup.IsPopupWindowController());
    const Bytes toThird = JumpParam(third);
    // The result -1 stands for a jump put off: a record is stored and a message posted, and the
    // pair moves only when the main controller runs it.
    EXPECT_EQ(popup.DoJump(toThird.data(), toThird.size()), -1);
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first})) << "nothing moves before delivery";
    EXPECT_EQ(CScreenViewManager::DeferredActionCount(), 1u);

    // The fake view is told that a pop-up is open, so that the delivery has something to close
    // before the jump is made.
    viewer.view.popupPanesOpen = TRUE;
    EXPECT_EQ(DeliverDeferredActions(viewer.view, main), 1);
    EXPECT_EQ(CScreenViewManager::DeferredActionCount(), 0u);
    EXPECT_EQ(viewer.view.popupPanesClosed, 1) << "the pop-up window is closed first";
    const std::vector<DWORD> pair = viewer.PairPages();
    EXPECT_TRUE(pair[0] == third || pair[1] == third);
    ASSERT_FALSE(main.m_history.IsEmpty());
    EXPECT_TRUE(SameStatus(*main.m_history.GetHead(), before));

    // Closing from inside the pop-up window closes it through the main pair.
    viewer.view.popupPanesOpen = TRUE;
    EXPECT_EQ(popup.DoClosePopup(), -1);
    EXPECT_EQ(DeliverDeferredActions(viewer.view, main), 1);
    EXPECT_EQ(viewer.view.popupPanesClosed, 2);
    // Dismissing the pop-up takes the same posted route, so one more action has to be delivered
    // here, or its record would still be counted when the next test begins.
    EXPECT_TRUE(popup.DismissTransient()) << "Back in a pop-up window closes it";
    EXPECT_EQ(DeliverDeferredActions(viewer.view, main), 1);
    popup.Reset();
}

// Each posted action owns a record that is normally freed on delivery. The three parts cover a
// post that fails, a window destroyed in between, and a key without a record.
TEST(ScreenViewButtonsTest, DeferredActionRecordsAreFreedWhenTheyCannotBeDelivered)
{
    ButtonBook book;
    book.PageWithButtons({});
    Viewer viewer(book);
    // The page number need not exist in the book, since none of these actions is ever carried out.
    const Bytes jump = JumpParam(10);
    // The count is shared by all controllers in the process, so records left behind by an earlier
    // test would show up here and spoil the counts below.
    ASSERT_EQ(CScreenViewManager::DeferredActionCount(), 0u);

    // A view without a window: the post fails and the record goes at once.
    {
        FakeEBookView windowless;
        windowless.window.DestroyWindow();
        CScreenViewManager c;
        c.m_view = &windowless;
        EXPECT_FALSE(c.PostDeferredAction(KVF_TAG_COMMAND_JUMP, jump.data(), jump.size()));
        EXPECT_EQ(CScreenViewManager::DeferredActionCount(), 0u);
    }

    // A window that goes before the message is delivered: its record is freed.
    {
        FakeEBookView gone;
        CScreenViewManager c;
        c.m_view = &gone;
        EXPECT_TRUE(c.PostDeferredAction(KVF_TAG_COMMAND_JUMP, jump.data(), jump.size()));
        EXPECT_EQ(CScreenViewManager::DeferredActionCount(), 1u);
        // Once the window is destroyed its message can no longer be taken from the queue, so the
        // record has to be found and freed by the explicit call that follows.
        gone.window.DestroyWindow();
        CScreenViewManager::FreeUndeliverableDeferredActions();
        EXPECT_EQ(CScreenViewManager::DeferredActionCount(), 0u);
    }

    // A key that names no record does nothing.
    const _SVMStatus status = viewer.controller.m_status;
    viewer.controller.RunDeferredAction(KVF_TAG_COMMAND_JUMP, 12345);
    EXPECT_TRUE(SameStatus(viewer.controller.m_status, status));
}

TEST(ScreenViewButtonsTest, TabPastTheLastButtonTurnsThePageAndShiftTabBeforeTheFirstTurnsBack)
{
    ButtonBook book;
    // One button object without commands is placed on all four pages. The viewer still gives each
    // placing its own entry, which is what lets the two screens' buttons be told apart below.
    const DWORD noop = book.Button({});
    const DWORD first = book.PageWithButtons({noop});
    const DWORD second = book.PageWithButtons({noop});
    const DWORD third = book.PageWithButtons({noop});
    book.PageWithButtons({noop});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));

    c.NextButton();
    ASSERT_EQ(viewer.Buttons().size(), 1u);
    EXPECT_EQ(c.m_focusButton, viewer.Buttons()[0]);
    EXPECT_EQ(c.m_mode, 1u);
    EXPECT_EQ(c.m_focusButton->m_state, 1);

    // The pair has no further button, so this Tab turns the page and leaves nothing focused. It
    // takes another Tab to reach the first button of the new pair.
    c.NextButton();
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{second, third}));
    EXPECT_EQ(c.m_focusButton, nullptr);

    c.NextButton();
    ASSERT_EQ(viewer.Buttons().size(), 2u);
    EXPECT_EQ(c.m_focusButton, viewer.Buttons()[0]) << "the first screen's button comes first";
    c.NextButton();
    EXPECT_EQ(c.m_focusButton, viewer.Buttons()[1]) << "then the second screen's";
    c.PreviousButton();
    EXPECT_EQ(c.m_focusButton, viewer.Buttons()[0]);
    // The button that loses the focus goes back to state 0, so no two buttons look focused at
    // once.
    EXPECT_EQ(viewer.Buttons()[1]->m_state, 0);

    c.PreviousButton();
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
}

// The focus may be dropped only once a turn is known to succeed. With a single page both turns
// fail, and the reader must not lose the place among the buttons.
TEST(ScreenViewButtonsTest, APageTurnThatCannotBeMadeKeepsTheFocusedButton)
{
    ButtonBook book;
    const DWORD noop = book.Button({});
    const DWORD only = book.PageWithButtons({noop});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, only}));
    c.NextButton();
    ASSERT_EQ(viewer.Buttons().size(), 1u);
    CRenderButtonInfo* focused = viewer.Buttons()[0];
    ASSERT_EQ(c.m_focusButton, focused);

    // The book's one page is on show: neither turn can be made.
    c.NextPage(FALSE);
    EXPECT_EQ(c.m_focusButton, focused);
    EXPECT_EQ(focused->m_state, 1);
    c.PreviousPage(FALSE);
    EXPECT_EQ(c.m_focusButton, focused);
    EXPECT_EQ(focused->m_state, 1);
}

TEST(ScreenViewButtonsTest, TheMouseOverAButtonFocusesItAndLeavingItDropsTheFocus)
{
    ButtonBook book;
    const DWORD noop = book.Button({});
    book.PageWithButtons({noop});
    book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_EQ(viewer.Buttons().size(), 1u);
    CRenderButtonInfo* button = viewer.Buttons()[0];
    ASSERT_FALSE(button->m_region.IsEmpty());
    // The negative point means not found yet, and both loops stop as soon as it is replaced. The
    // search goes over a 600 by 800 area in steps of two pixels and takes the first point inside
    // the button's region.
    POINT inside{-1, -1};
    for (LONG y = 0; y < 800 && inside.x < 0; y += 2)
        for (LONG x = 0; x < 600 && inside.x < 0; x += 2)
            if (button->m_region.Contains(POINT{x, y}))
                inside = POINT{x, y};
    ASSERT_GE(inside.x, 0);

    // The page of a right-to-left book's second screen is drawn into the second pane's bitmap.
    CContentsView pane;
    // The controller tells which screen a pane shows by the bitmap the pane holds, so the pane
    // must be given the controller's own second bitmap for the hover to find the button.
    pane.SetPicture(c.m_secondBitmap.get());
    ASSERT_EQ(c.ScreenInPane(c.m_secondBitmap.get()), c.SecondScreen());
    c.HoverButton(&pane, 0, inside);
    EXPECT_EQ(c.m_focusButton, button);
    EXPECT_EQ(button->m_state, 1);
    EXPECT_EQ(c.m_mode, 0u) << "the mouse does not take the keyboard focus mode";

    c.HoverButton(&pane, 0, POINT{-100, -100});
    EXPECT_EQ(c.m_focusButton, nullptr);
    EXPECT_EQ(button->m_state, 0);

    // The mode is set by hand to what Tab leaves behind. The pointer is over the button again, yet
    // it must not take the focus from someone using the keyboard.
    c.m_mode = 1;
    c.HoverButton(&pane, 0, inside);
    EXPECT_EQ(c.m_focusButton, nullptr) << "only without a mode";
    // The bitmap belongs to the controller, so the pane lets go of it before either is destroyed.
    pane.SetPicture(nullptr);
}

TEST(ScreenViewButtonsTest, ATabDuringAWaitThatCannotBeDroppedIsReplayedWhenItEnds)
{
    ButtonBook book;
    const DWORD noop = book.Button({});
    // The same object is linked twice, which gives the page two separate buttons to move between.
    const DWORD first = book.PageWithButtons({noop, noop});
    book.PageWithButtons({});
    book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    std::vector<CRenderButtonInfo*> buttons = viewer.Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    c.NextButton();
    ASSERT_EQ(c.m_focusButton, buttons[0]);

    // The second button is not on show yet (a later show-order step) and a timed wait runs.
    buttons[1]->m_shown = 0;
    c.SetPending(SVM_PENDING_TIMED, nullptr);
    // The view refuses to drop the wait, so Tab cannot cut it short. As the second button is
    // hidden, acting at once would turn the page past a button about to appear, so the key press
    // is only remembered.
    viewer.view.waitCanBeDropped = FALSE;
    c.NextButton();
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first})) << "the page does not turn during the wait";
    EXPECT_EQ(c.m_focusButton, buttons[0]);
    EXPECT_EQ(buttons[0]->m_state, 1);
    EXPECT_TRUE(c.m_tabDuringWait);
    EXPECT_EQ(c.m_pendingButton, nullptr) << "the marker is no pointer";

    // The wait ends, the step shows the button, and the Tab moves on to it.
    buttons[1]->m_shown = 1;
    viewer.view.waitCanBeDropped = TRUE;
    // Ending the wait clears the pending action and then replays the remembered Tab. Showing the
    // button beforehand matters, because the replay looks for the next button among those shown.
    c.ResumeAfterWait(FALSE);
    EXPECT_FALSE(c.m_tabDuringWait);
    EXPECT_EQ(c.m_pendingKind, SVM_PENDING_NONE);
    EXPECT_EQ(c.m_focusButton, buttons[1]);
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
}

TEST(ScreenViewButtonsTest, APopupWindowIsItsSizeAndAMarginWithinTheBookPage)
{
    // Each side is the window's size plus 20. The width is held to twice the page's width and the
    // height to the page's height: 2000 + 20 is cut to 1200 and 900 + 20 to 800. Nothing exceeds
    // 65535, where 65530 + 20 kept in 16 bits would give 14. A page width of 0 leaves no width at
    // all.
    struct Case {
        WORD width, height, pageWidth, pageHeight;
        LONG right, bottom;
    } cases[] = {
        {1000, 500, 600, 800, 1020, 520},
        {2000, 900, 600, 800, 1200, 800},
        {0, 0, 600, 800, 20, 20},
        // Sums beyond 16 bits stay at the largest size instead of wrapping to a sliver.
        {65530, 65530, 40000, 65535, 65535, 65535},
        {65535, 100, 0, 800, 0, 120},
    };
    for (const Case& k : cases) {
        const RECT rect = CScreenViewManager::PopupWindowRect(k.width, k.height, k.pageWidth, k.pageHeight);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, k.right) << k.width << " in " << k.pageWidth;
        EXPECT_EQ(rect.bottom, k.bottom) << k.height << " in " << k.pageHeight;
    }
}

TEST(ScreenViewButtonsTest, LinksOpenKnownBooksAndWebAddressesAndRefuseTheRest)
{
    ButtonBook book;
    book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    const std::vector<DWORD> pair = viewer.PairPages();
    ScopedFakeBookLookup shelf;
    shelf.facade.booksById[u"KNOWNBOOK"] = "/books/known.kvf";
    BoxRecorder boxes;
    OpenerRecorder browser;

    // Kind 17 names another book by its id and kind 18, used further down, a web address.
    EXPECT_EQ(LinkResult(c, 17, u"NOSUCHBOOK"), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, MessageText(6317));
    EXPECT_EQ(boxes.boxes[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_FALSE(viewer.view.jumpTargetSet);

    // At most 16 units of the id are used.
    EXPECT_EQ(LinkResult(c, 17, u"KNOWNBOOK"), -1);
    EXPECT_EQ(shelf.facade.askedIds.back(), u"KNOWNBOOK");
    // Of these twenty letters only the first sixteen, A to P, are looked up. No such book is on
    // the shelf, so the link is refused, while the target set by the known book before it remains.
    EXPECT_EQ(LinkResult(c, 17, u"ABCDEFGHIJKLMNOPQRST"), 0);
    EXPECT_EQ(shelf.facade.askedIds.back(), u"ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(viewer.view.jumpTargetSet);
    MSG msg;
    // The book on show is not closed inside DoLink. A command to close it is posted, so the
    // controller is not torn down while it is still handling the link.
    ASSERT_TRUE(::PeekMessage(&msg, viewer.view.window.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SVM_COMMAND_CLOSE_BOOK));
    boxes.boxes.clear();

    EXPECT_EQ(LinkResult(c, 18, u"https://example.com/book?id=1"), 1);
    // The scheme is accepted in capitals but reaches the opener in small letters, as the list of
    // opened addresses below shows.
    EXPECT_EQ(LinkResult(c, 18, u"HTTP://example.com/"), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    // The refused ones cover other schemes, a scheme with no host, a bare file path, and an
    // otherwise good address with a line break inside.
    for (const char16_t* refused : {u"file:///etc/passwd", u"javascript:alert(1)", u"ms-settings:", u"http:",
                                    u"/usr/bin/xterm", u"https://example.com/\nrm"}) {
        boxes.boxes.clear();
        EXPECT_EQ(LinkResult(c, 18, refused), 0) << Utf16ToUtf8(refused);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, MessageText(6013));
    }
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"https://example.com/book?id=1", "http://example.com/"}))
        << "a refused address never reaches the browser";

    // A good address whose browser does not start ends like a refused one, with result 0 and the
    // same message, so the reader is told in both cases.
    browser.starts = false;
    boxes.boxes.clear();
    EXPECT_EQ(LinkResult(c, 18, u"https://example.com/"), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, MessageText(6013));
    // Not one of the links, opened or refused, has moved the pages on show.
    EXPECT_EQ(viewer.PairPages(), pair);
}
