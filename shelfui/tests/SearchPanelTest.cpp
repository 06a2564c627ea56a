// The search bar of the bookshelf's list panels on the offscreen platform, over real shelves in a
// scratch data root with books from the book builder (a folder given as the card volume for the
// PC card shelf): searches by title and by author through the progress dialog, the empty text,
// blanks, nothing found with and without Cancel, the stored search shown again, the radio pair,
// the Tab ring through the bar in both panels and the mouse handed to the panel. With
// KVF_PICTURE_DIR set, the window is written there as search-*.png.
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/SearchParameterWnd.h"
#include "shelfui/SubPanel.h"
#include "shelfui/tests/ScratchDataRoot.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/tests/FolioLinkRoot.h"

#include "platform/Clock.h"
#include "platform/Drive.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Dialog.h"
#include "platform/window/Menu.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WinApp.h"

#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An empty document class: the single-document template in Open creates its document through
// RUNTIME_CLASS, so the type must be dynamically creatable, but the tests need nothing of it
// beyond the list of views.
class CSearchTestDoc : public CDocument {
    DECLARE_DYNCREATE(CSearchTestDoc)
};
IMPLEMENT_DYNCREATE(CSearchTestDoc, CDocument)

struct SBook {
    const char *id, *title, *author;
};

// The expected results below are counted from this table: "門" is in one title only, "夏目" matches
// three authors, and "太宰" with "芥川" matches one and two. The card test also expects the main list
// to hold these six. A book added or renamed here changes those numbers.
const SBook kDiskBooks[] = {
    {"NEKO0001", "吾輩は猫である", "夏目漱石"}, {"BOTC0002", "坊っちゃん", "夏目漱石"},
    {"RASH0003", "羅生門", "芥川龍之介"},       {"KOKO0004", "こころ", "夏目漱石"},
    {"MERO0005", "走れメロス", "太宰治"},       {"HANA0006", "鼻", "芥川龍之介"},
};
// None of these is on the disk shelf, so a title listed in the sub panel can only come from the
// card. "高瀬" matches just the second one.
const SBook kCardBooks[] = {
    {"TAKE0001", "たけくらべ", "樋口一葉"},
    {"TAKA0002", "高瀬舟", "森鴎外"},
};

// The folder must end in "/", because the file name is appended to it directly. The id becomes the
// file name, so two books with one id in the same folder would share a file.
void WriteBook(const std::string& folder, const SBook& b)
{
    BookBuilder book;
    book.metadata.bookId = b.id;
    book.metadata.title = b.title;
    // Title and author readings are the same for every book, so they cannot tell one book from
    // another.
    book.metadata.titleReading = "よみ";
    book.metadata.author = b.author;
    book.metadata.authorReading = "よみ";
    book.metadata.publisher = "青空文庫";
    book.metadata.creationDate = "2004-01-30";
    fs::create_directories(folder);
    book.WriteTo(folder + b.id + ".kvf");
}

// Answers every box with OK and remembers what it said, on which thread, and whether the progress
// dialog was still up.
class CBoxes : public CMessageBoxObserver {
public:
    // The box is recorded before it is ended. The three vectors grow together, so one index means
    // the same box in each of them; a test that reads threads or progressUp by index has to clear
    // all three, not only seen.
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        seen.push_back(box);
        threads.push_back(GetCurrentThreadId());
        // The handle is kept after its dialog closes, so a null test is not enough: IsWindow tells
        // a dialog still open from one that is gone.
        progressUp.push_back(progress != nullptr && ::IsWindow(progress));
        EndMessageBox(IDOK);
    }
    std::vector<MessageBoxInfo> seen;
    std::vector<DWORD> threads;
    std::vector<bool> progressUp;
    HWND progress = nullptr;
};

// Notes the progress dialogs; presses Cancel in them at once when asked to.
class CProgressDialogs : public CDialogObserver {
public:
    explicit CProgressDialogs(CBoxes& boxes) : m_boxes(boxes) {}
    // Runs while the dialog is opening. The handle goes to CBoxes first, so a box opened by the
    // search can be checked against it. Cancel is sent, not posted, and so is handled before this
    // function returns.
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        if (dialog.templateId != CMessageDlg::IDD)
            return;
        m_boxes.progress = dialog.hwnd;
        auto* progress = dynamic_cast<CMessageDlg*>(CWnd::FromHandle(dialog.hwnd));
        // A dialog with the right template but another class is noted as -1, so it still counts
        // and makes the comparison with PROGRESS_SEARCH fail.
        kinds.push_back(progress != nullptr ? progress->GetKind() : -1);
        if (cancel)
            ::SendMessage(dialog.hwnd, WM_COMMAND, IDCANCEL, 0);
        if (onOpen)
            onOpen();
    }
    std::vector<int> kinds;
    bool cancel = false;
    std::function<void()> onOpen;

private:
    CBoxes& m_boxes;
};

// Plain literals in these tests are compared as UTF-8, so UTF-16 texts of boxes, records and cases
// are converted before a comparison.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Each test calls InsertCard first if it needs a card, then Open, then drives a panel with
// ShowKind and Search. Boxes and progress dialogs answer themselves through the two observers, so
// the calls return without a user, and what was shown is read from boxes and dialogs afterwards.
class SearchPanel : public testing::Test {
protected:
    void SetUp() override
    {
        CFolioComm::Instance(FolioLinkRoot().c_str());
        // Card option 2 stays in force for tests without a card; InsertCard replaces it with 1 and
        // the letter of its volume. The books are written before any window exists.
        const std::string books = UseScratchDataRoot(m_folder, 2);
        ASSERT_FALSE(books.empty());
        for (const SBook& book : kDiskBooks)
            WriteBook(books, book);
        // The observers are set before the frame opens, so a box that comes up while it is being
        // built is answered too.
        SetMessageBoxObserver(&boxes);
        SetDialogObserver(&dialogs);
    }
    void TearDown() override
    {
        // The frame is null when Open was not called or failed early, and when a test has already
        // seen it close. The close is pumped to its end while the template, the observers, the
        // card volume and the registry folders are still in place; they are taken away only after
        // it.
        if (frame != nullptr) {
            frame->SendMessage(WM_CLOSE);
            PumpWindowEvents();
        }
        m_template.reset();
        SetMessageBoxObserver(nullptr);
        SetDialogObserver(nullptr);
        if (!m_card.empty())
            RemoveFolderVolume(m_card);
        SetRegistryFolders(nullptr, nullptr);
    }
    void InsertCard()
    {
        // Set before anything can fail, so TearDown removes the volume even when an assertion
        // leaves this function early. A failed ASSERT returns from this helper only, not from the
        // test that called it.
        m_card = m_folder.File("card");
        fs::create_directories(m_card);
        std::FILE* marker = std::fopen((m_card + "/FLASHPOD.IND").c_str(), "w");
        ASSERT_NE(marker, nullptr);
        std::fclose(marker);
        for (const SBook& book : kCardBooks)
            WriteBook(m_card + "/EBOOK/KOVA/BOOK/", book);
        // The volume's letter is chosen by the call and 0 means failure, so the settings can only
        // be written after it.
        const char letter = AddFolderVolume(m_card);
        ASSERT_NE(0, letter);
        CAppEnvironment::Instance()->SetCardSlotSettings(1, static_cast<DWORD>(letter));
    }
    void Open()
    {
        // The frame is created hidden (the FALSE below) and shown by hand once the view is known.
        // The view and frame members are filled only after the checks, so a failure on the way
        // leaves frame null for TearDown.
        m_template = std::make_unique<CSingleDocTemplate>(
            128, RUNTIME_CLASS(CSearchTestDoc), RUNTIME_CLASS(CEBManagementFrame), RUNTIME_CLASS(CEBManagementView));
        CDocument* doc = m_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        // GetNextView moves the position on, so it needs a variable of its own; the first view is
        // the one wanted.
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CEBManagementView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        frame = view->GetParentFrame();
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        PumpWindowEvents();
    }
    static void ShowKind(CEBManagementPanel& panel, int kind)
    {
        ASSERT_TRUE(panel.SelectViewKind(kind));
        // The panel's handler is called directly, and the pump afterwards lets posted messages and
        // repaints finish before the caller looks at the panel.
        panel.OnViewKindChanged();
        PumpWindowEvents();
    }
    // The user's search: the field, the words, then Enter in the text box.
    static void Search(CEBManagementPanel& panel, int field, const char16_t* text)
    {
        CSearchParameterWnd& bar = panel.GetSearchPanel();
        bar.SetSearchField(field);
        bar.GetTextBox().SetWindowText(text);
        bar.GetTextBox().SetFocus();
        // WM_CHAR carries a character, not a key; VK_RETURN is 13, the same value as the carriage
        // return that Enter produces. The message is sent, so the text and the field must be set
        // before it.
        bar.GetTextBox().SendMessage(WM_CHAR, VK_RETURN, 0);
        PumpWindowEvents();
    }
    static std::vector<std::string> ListedTitles(CEBManagementPanel& panel)
    {
        std::vector<std::string> titles;
        CListBoxEx& list = panel.GetList();
        // Rows that are not book rows are skipped, so the result can be shorter than the list's
        // own count.
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)))
                titles.push_back(Utf8(book->GetRecord()->title));
        return titles;
    }
    static std::string TimeLabelOf(time_t t)
    {
        struct tm local {};
        localtime_r(&t, &local);
        char text[96];
        // Builds the label a search time should give. tm_year counts from 1900 and tm_mon from 0,
        // and %2d pads with a blank: 9:05 on 30 January 2004 gives "2004年  1月 30日  9時  5分" after
        // the heading.
        std::snprintf(text, sizeof text, "検索日時： %d年 %2d月 %2d日 %2d時 %2d分", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
        return text;
    }
    static void SavePicture(HWND hwnd, const std::string& name)
    {
        const char* folder = std::getenv("KVF_PICTURE_DIR");
        if (folder == nullptr)
            return;
        // Pending paints are served first, otherwise the picture could show the window before its
        // last change.
        PumpWindowEvents();
        auto picture = CaptureWindowPicture(hwnd);
        ASSERT_NE(picture, nullptr);
        fs::create_directories(folder);
        picture->SavePng(std::string(folder) + "/search-" + name + ".png");
    }

    // Declared before dialogs, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    CBoxes boxes;
    CProgressDialogs dialogs{boxes};
    CEBManagementView* view = nullptr;
    CFrameWnd* frame = nullptr;

private:
    TestFolder m_folder;
    std::string m_card;
    std::unique_ptr<CSingleDocTemplate> m_template;
};

TEST_F(SearchPanel, ATitleOrAnAuthorSearchListsTheFoundBooksWithCountAndTime)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    CBookShelf* disk = view->GetShelf(SHELF_PC_DISK);
    struct SCase {
        const char* name;
        int field;
        const char16_t* text;
        std::vector<std::string> titles; // in the order of the field's sort
    };
    // In the last case the two words are parted by a full-width blank, and a book matches when
    // either word does: one by 太宰治 and two by 芥川龍之介 make three.
    const SCase cases[] = {
        {"a word of a title", 0, u"門", {"羅生門"}},
        {"an author", 1, u"夏目", {"吾輩は猫である", "坊っちゃん", "こころ"}},
        {"either of two authors", 1, u"太宰　芥川", {"羅生門", "鼻", "走れメロス"}},
    };
    ShowKind(main, VIEW_KIND_SEARCH);
    EXPECT_TRUE(main.GetSearchPanel().IsWindowVisible());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, so the check below means exactly one progress dialog per search.
        dialogs.kinds.clear();
        // Whole seconds: a quick search may carry the same value, which is why the stored time is
        // tested with "greater or equal".
        const time_t before = std::time(nullptr);
        Search(main, c.field, c.text);
        EXPECT_EQ(std::vector<int>{PROGRESS_SEARCH}, dialogs.kinds);
        // The streamed text is evaluated only when the check fails, that is when there is a box,
        // so front() is never called on an empty vector.
        EXPECT_TRUE(boxes.seen.empty()) << Utf8(boxes.seen.front().text);
        EXPECT_EQ(VIEW_KIND_SEARCH, main.GetController()->GetViewKind());
        std::vector<std::string> titles = ListedTitles(main);
        std::vector<std::string> expected = c.titles;
        // Both sides are sorted, so this compares which books are listed, not their order.
        std::sort(titles.begin(), titles.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, titles);
        EXPECT_EQ(std::to_string(c.titles.size()) + "冊", std::string(main.GetCountLabel().GetCellText(0)));
        const ShelfSearchState& stored = disk->GetLastSearch();
        EXPECT_EQ(static_cast<DWORD>(c.field), stored.field);
        EXPECT_EQ(Utf8(c.text), std::string(stored.text));
        EXPECT_GE(static_cast<time_t>(stored.time), before);
        EXPECT_TRUE(main.GetSearchTimeLabel().IsWindowVisible());
        // The expected label is made from the stored time, not from the present one, so a minute
        // that passes during the test cannot break it.
        EXPECT_EQ(TimeLabelOf(static_cast<time_t>(stored.time)), std::string(main.GetSearchTimeLabel().GetCellText(0)));
    }
    SavePicture(frame->GetSafeHwnd(), "main-results");

    // Another kind and back: the stored search with its field and words.
    ShowKind(main, VIEW_KIND_TITLE);
    EXPECT_FALSE(main.GetSearchPanel().IsWindowVisible());
    EXPECT_FALSE(main.GetSearchTimeLabel().IsWindowVisible());
    ShowKind(main, VIEW_KIND_SEARCH);
    // The field, words and count from here on are those of the last case in the loop, since each
    // search replaces the one stored before.
    EXPECT_EQ(1, main.GetSearchPanel().GetSearchField());
    CString text;
    main.GetSearchPanel().GetSearchText(&text);
    EXPECT_EQ("太宰　芥川", std::string(text));
    EXPECT_EQ(3u, ListedTitles(main).size());
    EXPECT_EQ("3冊", std::string(main.GetCountLabel().GetCellText(0)));
    EXPECT_TRUE(main.GetSearchTimeLabel().IsWindowVisible());
}

TEST_F(SearchPanel, TheCardShelfIsSearchedInTheSubPanel)
{
    InsertCard();
    Open();
    view->ShowShelfList();
    CSubPanel& sub = view->GetSubPanel();
    // An ASSERT, because on any other shelf the checks below would look at the wrong books.
    ASSERT_EQ(SHELF_PC_CARD, sub.GetSelectedShelf());
    // Before any search on this shelf: nothing stored, no time, field 0 and no words.
    ShowKind(sub, VIEW_KIND_SEARCH);
    EXPECT_TRUE(sub.GetSearchPanel().IsWindowVisible());
    EXPECT_FALSE(sub.GetSearchTimeLabel().IsWindowVisible());
    EXPECT_EQ("0冊", std::string(sub.GetCountLabel().GetCellText(0)));
    EXPECT_EQ(0, sub.GetSearchPanel().GetSearchField());
    Search(sub, 0, u"高瀬");
    EXPECT_EQ(std::vector<int>{PROGRESS_SEARCH}, dialogs.kinds);
    EXPECT_EQ(std::vector<std::string>{"高瀬舟"}, ListedTitles(sub));
    EXPECT_EQ("1冊", std::string(sub.GetCountLabel().GetCellText(0)));
    EXPECT_TRUE(sub.GetSearchTimeLabel().IsWindowVisible());
    EXPECT_TRUE(boxes.seen.empty());
    // The main panel was never switched to the search kind, so all six books of kDiskBooks must
    // still be there.
    EXPECT_EQ(6, view->GetMainPanel().GetController()->GetBookCount()) << "the main list keeps its books";
    SavePicture(frame->GetSafeHwnd(), "sub-results");
}

TEST_F(SearchPanel, AnEmptyTextSaysSoAndBlanksSearchForNothing)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    // Only for the picture; Search puts the focus in the text box itself.
    main.GetSearchPanel().GetTextBox().SetFocus();
    SavePicture(frame->GetSafeHwnd(), "main-before");
    Search(main, 0, u"");
    ASSERT_EQ(1u, boxes.seen.size());
    EXPECT_EQ(kSearchTextMissing, Utf8(boxes.seen[0].text));
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.seen[0].Buttons());
    EXPECT_TRUE(dialogs.kinds.empty()) << "no search started";
    // A stored time of 0 stands for "never searched": the refused empty text must not be kept as a
    // search.
    EXPECT_EQ(0u, view->GetShelf(SHELF_PC_DISK)->GetLastSearch().time);

    // Blanks are words to search for: the search runs, finds nothing and says so, on the UI
    // thread while the progress dialog is still up.
    boxes.seen.clear();
    // Emptied together with seen, so that index 0 below is the box of the second search in all
    // three vectors.
    boxes.threads.clear();
    boxes.progressUp.clear();
    Search(main, 1, u" 　 ");
    EXPECT_EQ(std::vector<int>{PROGRESS_SEARCH}, dialogs.kinds);
    ASSERT_EQ(1u, boxes.seen.size());
    const MessageBoxInfo& none = boxes.seen[0];
    EXPECT_EQ(kNoBooksFoundText, Utf8(none.text));
    EXPECT_EQ(kSearchMessageCaption, Utf8(none.caption));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), none.Icon());
    EXPECT_EQ(main.GetList().GetWindow()->GetSafeHwnd(), none.owner);
    EXPECT_EQ(GetCurrentThreadId(), boxes.threads[0]);
    EXPECT_TRUE(boxes.progressUp[0]);
    // The words are stored as typed, with the blanks at both ends and the full-width one between
    // them.
    EXPECT_EQ(" 　 ", std::string(view->GetShelf(SHELF_PC_DISK)->GetLastSearch().text));
    EXPECT_EQ("0冊", std::string(main.GetCountLabel().GetCellText(0)));
    EXPECT_TRUE(main.GetSearchTimeLabel().IsWindowVisible());
    EXPECT_TRUE(ListedTitles(main).empty());
}

TEST_F(SearchPanel, NothingFoundIsSaidOnlyWhenTheSearchWasNotCancelled)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "run to its end");
        boxes.seen.clear();
        dialogs.kinds.clear();
        dialogs.cancel = cancel;
        // Cancel, pressed as the dialog opens, stops the search before its first book: a word of a
        // title then finds nothing.
        Search(main, 0, cancel ? u"門" : u"存在しない書名");
        // One dialog in both rounds: a cancelled search has started like any other.
        EXPECT_EQ(std::vector<int>{PROGRESS_SEARCH}, dialogs.kinds);
        // "門" would find 羅生門 if the search ran on, so an empty list without a box shows that it
        // was stopped. The other text is in no title, so that search ends by itself and reports
        // it.
        EXPECT_EQ(cancel ? 0u : 1u, boxes.seen.size());
        EXPECT_TRUE(ListedTitles(main).empty());
        EXPECT_EQ("0冊", std::string(main.GetCountLabel().GetCellText(0)));
        // A cancelled search gets its time label too.
        EXPECT_TRUE(main.GetSearchTimeLabel().IsWindowVisible());
    }
}

TEST_F(SearchPanel, AClickMovesTheCheckToTheOtherRadioWhenTheClickedOneWasChecked)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    CSearchParameterWnd& bar = main.GetSearchPanel();
    EXPECT_EQ(0, bar.GetSearchField()) << "the title radio checked at creation";
    struct SCase {
        int field;
        bool author; // the radio clicked
        int after;
    };
    // The result depends only on the field checked before, not on the radio clicked: 0 becomes 1
    // and 1 becomes 0 in both pairs of cases.
    const SCase cases[] = {{0, false, 1}, {0, true, 1}, {1, true, 0}, {1, false, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + (c.author ? " author clicked" : " title clicked"));
        bar.SetSearchField(c.field);
        CRadioButtonEx& radio = c.author ? bar.GetAuthorRadio() : bar.GetTitleRadio();
        // Button down and up at the same point inside the radio make one click; either message
        // alone would not.
        radio.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        radio.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PumpWindowEvents();
        EXPECT_EQ(CWnd::GetFocus(), &radio);
        EXPECT_EQ(c.after, bar.GetSearchField());
        // The unchecked radio of the pair reports 2 here, not 0, so a plain true or false test of
        // GetCheck would not tell them apart.
        EXPECT_EQ(c.after == 0 ? 1 : 2, bar.GetTitleRadio().GetCheck());
        EXPECT_EQ(c.after == 1 ? 1 : 2, bar.GetAuthorRadio().GetCheck());
    }
    // The radios' command with the focus elsewhere changes nothing.
    bar.GetTextBox().SetFocus();
    bar.SendMessage(WM_COMMAND, IDC_SEARCH_FIELD_RADIO, 0);
    // The last case left the field at 0. The same command from a focused radio would be part of a
    // click, so the focus has to be moved away first.
    EXPECT_EQ(0, bar.GetSearchField());
}

TEST_F(SearchPanel, TabRunsThroughTheSearchBarInBothPanels)
{
    InsertCard();
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    view->ShowShelfList();
    CSubPanel& sub = view->GetSubPanel();
    ShowKind(sub, VIEW_KIND_SEARCH);
    // From the main panel's view-kind selector to the end of the sub panel's ring and back; the
    // sub panel's shelf selector holds one entry and is passed over.
    std::vector<CWnd*> ring;
    // The main panel gives seven stops (selector, four in the bar, list, button) and the sub panel
    // six, as it has no such button: 13 windows, so 12 steps each way.
    for (CEBManagementPanel* panel :
         {static_cast<CEBManagementPanel*>(&main), static_cast<CEBManagementPanel*>(&sub)}) {
        CSearchParameterWnd& bar = panel->GetSearchPanel();
        EXPECT_EQ(4, bar.GetRingCount());
        // One past the last stop gives null, not a wrap to the first.
        EXPECT_EQ(nullptr, bar.GetRingWindow(4));
        EXPECT_EQ(&bar.GetTextBox(), bar.GetRingWindow(2));
        EXPECT_EQ(&bar.GetSearchButton(), bar.GetRingWindow(3));
        ring.push_back(&panel->GetViewKindSelector());
        for (int i = 0; i < bar.GetRingCount(); ++i)
            ring.push_back(bar.GetRingWindow(i));
        ring.push_back(panel->GetList().GetWindow());
        if (panel == &main)
            ring.push_back(&main.GetButton(ID_SHOW_SECOND_LIST));
    }
    ring.front()->SetFocus();
    for (size_t i = 1; i < ring.size(); ++i) {
        view->OnNextControl();
        EXPECT_EQ(ring[i], CWnd::GetFocus()) << "forward to " << i;
    }
    // The index is unsigned, so the loop ends at i > 0 and looks at i - 1; counting down to 0 with
    // i >= 0 would never end.
    for (size_t i = ring.size() - 1; i > 0; --i) {
        view->OnPrevControl();
        EXPECT_EQ(ring[i - 1], CWnd::GetFocus()) << "back to " << i - 1;
    }
    // The Tab key itself goes through the frame's accelerator, also out of the text box; the
    // pointer's moves of the walk above are served first, as they would have been.
    PumpWindowEvents();
    CSearchParameterWnd& bar = main.GetSearchPanel();
    for (CWnd* from : {static_cast<CWnd*>(&main.GetViewKindSelector()), static_cast<CWnd*>(&bar.GetTextBox())}) {
        from->SetFocus();
        // Posted, not sent: accelerators are translated in the message loop, and a sent message
        // goes straight to the window procedure without passing it.
        from->PostMessage(WM_KEYDOWN, VK_TAB, 0);
        PumpWindowEvents();
        // From the selector Tab enters the bar at its first stop, the title radio; from the text
        // box it goes on to the button. The casts give both branches one pointer type.
        EXPECT_EQ(from == &bar.GetTextBox() ? static_cast<CWnd*>(&bar.GetSearchButton()) : &bar.GetTitleRadio(),
                  CWnd::GetFocus());
    }

    // In another kind the bar is hidden and Tab passes over it.
    ShowKind(main, VIEW_KIND_TITLE);
    main.GetViewKindSelector().SetFocus();
    view->OnNextControl();
    EXPECT_EQ(main.GetList().GetWindow(), CWnd::GetFocus());
}

TEST_F(SearchPanel, LoggingOutDuringASearchStopsItAndClosesTheFrameAfterIt)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    // Copied now, because the frame object may be gone when the handle is tested at the end.
    const HWND hwnd = frame->GetSafeHwnd();
    bool openAfterClose = false;
    // Called from inside the search, as its progress dialog opens, so the session ends while the
    // search is under way. It captures locals by reference and is therefore only good for the
    // search in this test.
    dialogs.onOpen = [&] {
        frame->SendMessage(WM_ENDSESSION, TRUE);
        openAfterClose = ::IsWindow(hwnd) != FALSE;
    };
    Search(main, 0, u"門");
    EXPECT_TRUE(openAfterClose) << "the frame waits for the search";
    EXPECT_TRUE(boxes.seen.empty()) << "stopped, so nothing is said of what it did not find";
    PumpWindowEvents();
    EXPECT_FALSE(::IsWindow(hwnd)) << "closed once the search ended";
    // The frame has closed itself, so the pointer must not be used again; null makes TearDown skip
    // its WM_CLOSE.
    frame = nullptr;
}

TEST_F(SearchPanel, TheBarHandsTheMouseToItsPanel)
{
    Open();
    CMainPanel& main = view->GetMainPanel();
    ShowKind(main, VIEW_KIND_SEARCH);
    CSearchParameterWnd& bar = main.GetSearchPanel();
    // The mouse over the list takes the focus from a radio, never from the text box.
    CWnd* list = main.GetList().GetWindow();
    for (CWnd* focus : {static_cast<CWnd*>(&bar.GetTitleRadio()), static_cast<CWnd*>(&bar.GetTextBox())}) {
        focus->SetFocus();
        // WM_SETCURSOR names the window under the pointer in wParam and packs the hit test and the
        // mouse message into lParam, so this tells the panel of a move over the list without
        // moving a pointer.
        main.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(list->GetSafeHwnd()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(focus == &bar.GetTextBox() ? focus : list, CWnd::GetFocus());
    }
    bar.GetTextBox().SetFocus();
    // The point is on the bar's own surface, and the press must end with the panel focused, not
    // the bar.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 2));
    EXPECT_EQ(&main, CWnd::GetFocus());

    // Keeps a copy of each menu and picks its first entry at once, so the right click below
    // returns without a user.
    struct CRecorder : CMenuObserver {
        void OnMenuOpened(const MenuInfo& menu) override
        {
            seen.push_back(menu);
            PickMenuItem(0);
        }
        std::vector<MenuInfo> seen;
    } menus;
    SetMenuObserver(&menus);
    bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(100, 2));
    // Taken off before the checks: menus is a local, and a failed ASSERT would otherwise leave the
    // observer pointing at a destroyed object.
    SetMenuObserver(nullptr);
    ASSERT_EQ(1u, menus.seen.size()) << "the panel's empty-area menu";
    EXPECT_EQ(main.GetSafeHwnd(), menus.seen[0].owner);
    EXPECT_NE(nullptr, menus.seen[0].Find(ID_SELECT_ALL));
    // The click was given in the bar's client coordinates, while the menu's point is on the
    // screen. Converting through the bar shows that the panel's menu opens where the bar was
    // clicked, not at (100, 2) of the panel.
    POINT expected{100, 2};
    bar.ClientToScreen(&expected);
    EXPECT_EQ(expected.x, menus.seen[0].point.x);
    EXPECT_EQ(expected.y, menus.seen[0].point.y);
}

} // namespace
