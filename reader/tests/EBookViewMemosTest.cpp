// The memo list pane, the memo dialogs and the search dialog in a real reader window on builder
// books, offscreen, with every box and dialog answered through the window layer's observers:
// registering memos, the list from the pages and from the cover, opening the book at a memo,
// editing and deleting, the memo file kept between openings, Esc and Ctrl+F typed on the window,
// and searching the book.
#include "ReaderFixture.h"

#include "platform/window/Dialog.h"
#include "reader/BookmarkDlg.h"
#include "reader/CoverButtonLayout.h"
#include "reader/FindInputDlg.h"
#include "reader/FirstView.h"
#include "reader/ListMarkView.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"
#include "reader/ViewCtrlDlg.h"

#include "platform/window/SimulatedInput.h"

#include <cstdio>
#include <deque>

namespace {

// Answers each box from a queue, else Yes for a Yes/No box and OK for the others.
class ScriptedBoxes : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        int answer = box.Buttons() == MB_YESNO ? IDYES : IDOK;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        EndMessageBox(answer);
    }
    std::vector<std::string> texts;
    std::deque<int> answers;
};

// Runs the next script on each modal dialog that opens; a dialog without one is cancelled.
class ScriptedDialogs : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        // The memo dialogs; the reader's control panel and the search dialog are modeless.
        if (!dialog.modal)
            return;
        seen.push_back(dialog);
        if (scripts.empty()) {
            DialogEnd(dialog.hwnd, IDCANCEL);
            return;
        }
        if (scripts.empty())
            return;
        std::function<void(const DialogInfo&)> script = std::move(scripts.front());
        scripts.pop_front();
        script(dialog);
    }
    // Types text into the memo field (after emptying it) and presses OK.
    void TypeAndOk(const std::u16string& text)
    {
        scripts.push_back([text](const DialogInfo& d) {
            ::SetWindowText(::GetDlgItem(d.hwnd, IDC_MEMO_EDIT), u"");
            DialogType(d.hwnd, IDC_MEMO_EDIT, text);
            DialogClick(d.hwnd, IDOK);
        });
    }
    void Ok()
    {
        scripts.push_back([](const DialogInfo& d) { DialogClick(d.hwnd, IDOK); });
    }
    std::vector<DialogInfo> seen;
    std::deque<std::function<void(const DialogInfo&)>> scripts;
};

std::u16string FieldText(const DialogInfo& dialog, UINT id)
{
    const DialogControlInfo* control = dialog.Find(id);
    return control != nullptr ? control->text : u"<none>";
}

class EBookViewMemosTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        SetMessageBoxObserver(&m_answers);
        SetDialogObserver(&m_dialogs);
        m_facade.annotationPath = m_folder.File("book.ant");
    }
    void TearDown() override
    {
        ReaderFixture::TearDown();
        SetDialogObserver(nullptr);
    }
    CListMarkView* Memos() { return View()->GetListMarkView(); }
    int Mode() { return View()->GetPaneManager().GetMode(); }
    // The page index the active controller shows (0 the first page).
    int CurrentPageIndex()
    {
        SRenderLocation location{};
        CScreenViewManager* active = View()->GetActiveController();
        int index = -1;
        DWORD last = 0;
        if (active == nullptr || !active->GetCurrentLocation(&location) ||
            !active->m_resolver.GetPageNumber(location, &index, &last))
            return -1;
        return index;
    }
    bool PanelEnables(UINT command) { return CPanelButtonMask::Enables(View()->GetPanelMask(), command) != FALSE; }
    // Turns to page index by the slider's way and registers a memo there with the text.
    void AddMemoAtPage(int page, int pages, const std::u16string& text, uint64_t time)
    {
        ASSERT_TRUE(View()->GoToPosition(static_cast<DWORD>(page), static_cast<DWORD>(pages - 1), TRUE));
        CScreenViewManager* active = View()->GetActiveController();
        _SVMStatus status{};
        ASSERT_TRUE(active->GetStatus(&status));
        CKVFBookmark memo;
        ASSERT_TRUE(active->m_resolver.StatusToBookmark(status, &memo));
        memo.m_time = time;
        memo.SetText(text.data(), static_cast<DWORD>(text.size() * 2));
        Memos()->AddBookmark(memo);
    }
    // An opened book of pages on its pages, with count memos: memo k at page k % pages, the
    // newest (k = count - 1) first in the list.
    void OpenWithMemos(BOOL leftToRight, int count, int pages = 12)
    {
        const std::string name = leftToRight ? "ltr" : "rtl";
        m_facade.annotationPath = m_folder.File(name + ".ant");
        ASSERT_NE(Open(WriteShortPageBook(name + ".kvf", leftToRight, pages)), nullptr);
        ReadFromTheBeginning();
        for (int k = 0; k < count; ++k)
            AddMemoAtPage(k % pages, pages,
                          u"しおりメモその" + Utf8ToUtf16(std::to_string(k + 1)) + u"：読みかけの場面",
                          1767225600 + static_cast<uint64_t>(k) * 86400);
        ASSERT_EQ(Memos()->GetMemoCount(), count);
    }
    void ShowList()
    {
        Command(ID_SHOW_MEMOS);
        PumpFor(30);
        ASSERT_EQ(Mode(), VIEW_MODE_MEMOS);
    }
    int VisibleRows()
    {
        int rows = 0;
        for (int i = 0; i < kMemoRowsPerPage; ++i)
            rows += Memos()->RowButton(i).IsWindowVisible() ? 1 : 0;
        return rows;
    }

    ScriptedBoxes m_answers;
    ScriptedDialogs m_dialogs;
};

TEST_F(EBookViewMemosTest, ARegisteredMemoTakesTheScreensTextAndMarksItsPage)
{
    ASSERT_NE(Open(WriteShortPageBook("book.kvf", FALSE, 12)), nullptr);
    ReadFromTheBeginning();
    ASSERT_TRUE(View()->GoToPosition(3, 11, TRUE));
    EXPECT_FALSE(View()->HasMemos());
    EXPECT_FALSE(PanelEnables(ID_SHOW_MEMOS));

    // The proposal is the first screen's text; the user keeps it.
    m_dialogs.scripts.push_back([](const DialogInfo& d) {
        PumpFor(20);
        SavePicture(d.hwnd, "register-dialog");
        DialogClick(d.hwnd, IDOK);
    });
    Command(ID_ADD_MEMO);
    ASSERT_EQ(m_dialogs.seen.size(), 1u);
    EXPECT_EQ(m_dialogs.seen[0].templateId, IDD_MAKE_BOOKMARK);
    EXPECT_EQ(m_dialogs.seen[0].caption, u"Register Guidebook Memo");
    const std::u16string proposal = FieldText(m_dialogs.seen[0], IDC_MEMO_EDIT);
    EXPECT_EQ(proposal.rfind(u"第4頁", 0), 0u) << Utf16ToUtf8(proposal);
    ASSERT_EQ(Memos()->GetMemoCount(), 1);
    EXPECT_EQ(std::u16string(Memos()->List().GetFile()->GetList().GetTail().GetText()), proposal);
    EXPECT_TRUE(View()->HasMemos());
    EXPECT_TRUE(PanelEnables(ID_SHOW_MEMOS));

    // Its page has the corner mark; another page has not.
    CScreenViewManager* active = View()->GetActiveController();
    SRenderLocation range[2]{};
    ASSERT_TRUE(active->GetCurrentScreenLocation(&range[0]));
    ASSERT_TRUE(active->GetNextScreenLocation(&range[1]));
    EXPECT_TRUE(View()->ScreenHasBookmark(range));
    ASSERT_TRUE(View()->GoToPosition(8, 11, TRUE));
    ASSERT_TRUE(active->GetCurrentScreenLocation(&range[0]));
    ASSERT_TRUE(active->GetNextScreenLocation(&range[1]));
    EXPECT_FALSE(View()->ScreenHasBookmark(range));

    // Cancel adds nothing.
    m_dialogs.scripts.push_back([](const DialogInfo& d) { DialogClick(d.hwnd, IDCANCEL); });
    Command(ID_ADD_MEMO);
    EXPECT_EQ(Memos()->GetMemoCount(), 1);
}

// A memo dialog whose OK takes the given texts in turn, as an input method may commit more
// than the field's limit.
class OverlongMemoDlg : public CMakeBookmarkDlg {
public:
    OverlongMemoDlg() : CMakeBookmarkDlg(nullptr) {}
    void OnOK() override
    {
        CBookmarkDlg::OnOK();
        if (!texts.empty()) {
            m_text = texts.front();
            texts.pop_front();
        }
    }
    std::deque<std::u16string> texts;
};

TEST_F(EBookViewMemosTest, AMemoOfTwentySevenCharactersIsRefusedAndTheDialogComesBackWithIt)
{
    const std::u16string overlong(27, u'長');
    OverlongMemoDlg dialog;
    dialog.texts = {overlong, std::u16string(26, u'短')};
    m_dialogs.Ok();
    m_dialogs.Ok();
    ASSERT_TRUE(RunMemoDialog(dialog, kMemoTextMax));
    EXPECT_EQ((std::vector<std::string>{StringText(6311)}), m_answers.texts);
    ASSERT_EQ(m_dialogs.seen.size(), 2u);
    EXPECT_EQ(FieldText(m_dialogs.seen[1], IDC_MEMO_EDIT).substr(0, 26), overlong.substr(0, 26));
    EXPECT_EQ(dialog.m_text, std::u16string(26, u'短'));

    // The field takes 26 characters at most.
    CMakeBookmarkDlg typed(nullptr);
    m_dialogs.TypeAndOk(std::u16string(30, u'字'));
    ASSERT_TRUE(RunMemoDialog(typed, kMemoTextMax));
    EXPECT_EQ(typed.m_text, std::u16string(26, u'字'));
}

TEST_F(EBookViewMemosTest, EightMemosPageBySevenWithTheFocusRingAndBars)
{
    for (const BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight ? "left to right" : "right to left");
        OpenWithMemos(leftToRight, 8);
        ShowList();
        EXPECT_EQ(VisibleRows(), 7);
        EXPECT_TRUE(Memos()->GetPanelMask() & kListNextBit);
        EXPECT_FALSE(Memos()->GetPanelMask() & kListPreviousBit);
        EXPECT_FALSE(PanelEnables(ID_SHOW_MEMOS));
        // The newest first: memo 8 on page index 7.
        EXPECT_EQ(std::u16string(Memos()
                                     ->List()
                                     .GetFile()
                                     ->GetList()
                                     .GetAt(Memos()->List().GetFile()->GetList().FindIndex(1))
                                     .GetText()),
                  u"しおりメモその8：読みかけの場面");
        Memos()->FocusRow(2);
        PumpFor(30);
        SavePicture(View()->GetParentFrame()->m_hWnd, leftToRight ? "memo-list-ltr" : "memo-list-rtl");

        Command(ID_PAGE_RIGHT);
        EXPECT_EQ(VisibleRows(), 1);
        EXPECT_TRUE(Memos()->GetPanelMask() & kListPreviousBit);
        EXPECT_FALSE(Memos()->GetPanelMask() & kListNextBit);
        Command(ID_PAGE_LEFT);
        EXPECT_EQ(VisibleRows(), 7);

        // Tab from the last row reaches the close button, Shift+Tab goes back; Enter closes.
        Memos()->FocusRow(6);
        Command(ID_NEXT_LINK);
        EXPECT_EQ(Memos()->List().Paging().GetFocusedRow(), kListCloseRow);
        Command(ID_PREV_LINK);
        EXPECT_EQ(Memos()->List().Paging().GetFocusedRow(), 6);
        Command(ID_NEXT_LINK);
        Command(ID_ENTER);
        PumpFor(30);
        EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
        CloseReader();
    }
}

TEST_F(EBookViewMemosTest, TheBarFollowsThePageAndTheBookDirection)
{
    // The bar's black fill grows toward the direction of reading: from the right for a book
    // read right to left, from the left for one read left to right.
    for (const BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight ? "left to right" : "right to left");
        OpenWithMemos(leftToRight, 1);
        ShowList();
        WORD page = 1, last = 1;
        CKVFBookmark* memo = &Memos()->List().GetFile()->GetList().GetTail();
        ASSERT_TRUE(View()->GetBookmarkPage(memo, &page, &last));
        EXPECT_EQ(page, 0);
        EXPECT_GT(last, 0);
        EXPECT_FALSE(View()->GetBookmarkPage(memo, nullptr, &last));
        const gfx::Bitmap* row = Memos()->RowImage(0, 0);
        ASSERT_NE(row, nullptr);
        const int zoom = Memos()->GetZoom();
        gfx::ARGB inside = 0;
        // Page 0: a full bar, 100 units, its middle filled in both geometries.
        row->GetPixel(MulDiv(leftToRight ? 443 : 451, zoom, 10000), MulDiv(24, zoom, 10000), &inside);
        EXPECT_EQ(inside & 0xFFFFFF, 0x333333u);
        CloseReader();
    }
}

TEST_F(EBookViewMemosTest, AMemoOpensTheBookAtItsPage)
{
    OpenWithMemos(FALSE, 3);
    ShowList();
    // Row 1 is memo 2, on page index 1.
    CTableButton& row = Memos()->RowButton(1);
    row.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    row.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpFor(30);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_EQ(CurrentPageIndex(), 1);

    // Ids past the seven rows do nothing.
    ShowList();
    for (UINT id = 2067; id <= 2069; ++id)
        Memos()->OnCommand(MAKEWPARAM(id, BN_DOUBLECLICKED), 0);
    PumpFor(20);
    EXPECT_EQ(Mode(), VIEW_MODE_MEMOS);

    // Enter on a focused row.
    Memos()->FocusRow(2);
    Command(ID_ENTER);
    PumpFor(30);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_EQ(CurrentPageIndex(), 0);
}

TEST_F(EBookViewMemosTest, EditingAndDeletingMemos)
{
    OpenWithMemos(FALSE, 8);
    ShowList();

    // Edit: the memo's text in the dialog, the new one kept.
    Memos()->FocusRow(0);
    m_dialogs.TypeAndOk(u"書き直したメモ");
    Memos()->OnCommand(ID_MEMO_EDIT, 0);
    ASSERT_EQ(m_dialogs.seen.size(), 1u);
    EXPECT_EQ(m_dialogs.seen[0].templateId, IDD_EDIT_BOOKMARK);
    EXPECT_EQ(FieldText(m_dialogs.seen[0], IDC_MEMO_EDIT), u"しおりメモその8：読みかけの場面");
    EXPECT_EQ(
        std::u16string(
            Memos()->List().GetFile()->GetList().GetAt(Memos()->List().GetFile()->GetList().FindIndex(1)).GetText()),
        u"書き直したメモ");

    // Delete asks first; No keeps the memo.
    m_answers.texts.clear();
    m_answers.answers = {IDNO};
    Memos()->OnCommand(ID_MEMO_DELETE, 0);
    EXPECT_EQ((std::vector<std::string>{StringText(5022)}), m_answers.texts);
    EXPECT_EQ(Memos()->GetMemoCount(), 8);

    // The only memo of the last page: the page before comes back.
    Command(ID_PAGE_RIGHT);
    ASSERT_EQ(VisibleRows(), 1);
    Memos()->FocusRow(0);
    Memos()->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Memos()->GetMemoCount(), 7);
    EXPECT_EQ(VisibleRows(), 7);
    EXPECT_FALSE(Memos()->GetPanelMask() & (kListNextBit | kListPreviousBit));

    // The last memo of all closes the list.
    while (Memos()->GetMemoCount() > 1)
        Memos()->OnCommand(ID_MEMO_DELETE, 0);
    EXPECT_EQ(VisibleRows(), 1);
    Memos()->OnCommand(ID_MEMO_DELETE, 0);
    PumpFor(30);
    EXPECT_EQ(Memos()->GetMemoCount(), 0);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_FALSE(View()->HasMemos());
}

TEST_F(EBookViewMemosTest, AnOverlongMemoFromTheFileOpensTheEditDialogEmpty)
{
    OpenWithMemos(FALSE, 0);
    AddMemoAtPage(2, 12, std::u16string(30, u'長'), 1767225600);
    ShowList();
    Memos()->FocusRow(0);
    m_dialogs.scripts.push_back([](const DialogInfo& d) { DialogClick(d.hwnd, IDCANCEL); });
    Memos()->OnCommand(ID_MEMO_EDIT, 0);
    ASSERT_EQ(m_dialogs.seen.size(), 1u);
    EXPECT_EQ(FieldText(m_dialogs.seen[0], IDC_MEMO_EDIT), u"");
    EXPECT_EQ(Memos()->List().GetFile()->GetList().GetTail().GetTextBytes(), 60u);
}

TEST_F(EBookViewMemosTest, TheMemoFileOutlivesTheReaderAndTheCoverOffersTheList)
{
    OpenWithMemos(FALSE, 2);
    CloseReader();
    ASSERT_EQ(m_answers.texts.size(), 0u);

    // The next opening starts on the cover, whose memo-list button is there now.
    ASSERT_NE(Open(m_facade.paths.begin()->second), nullptr);
    ASSERT_EQ(Mode(), VIEW_MODE_COVER);
    EXPECT_EQ(Memos()->GetMemoCount(), 2);
    EXPECT_TRUE(View()->HasLastPosition());
    EXPECT_TRUE(PanelEnables(ID_SHOW_MEMOS));
    CTableButton& memosButton = View()->GetFirstView()->Button(kCoverMemosButton);
    ASSERT_TRUE(memosButton.IsWindowVisible());
    EXPECT_TRUE(View()->GetFirstView()->Button(kCoverContinueButton).IsWindowVisible());
    memosButton.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    memosButton.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpFor(30);
    Frame()->OnIdle(0);
    ASSERT_EQ(Mode(), VIEW_MODE_MEMOS);
    EXPECT_EQ(VisibleRows(), 2);
    Command(ID_CLOSE_LIST);
    EXPECT_EQ(Mode(), VIEW_MODE_COVER);

    // The cover's "continue" opens the last reading position.
    View()->OpenAtLastPosition();
    PumpFor(20);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_EQ(CurrentPageIndex(), 1);
}

TEST_F(EBookViewMemosTest, ADamagedMemoFileIsAnnouncedOnlyForABookReadBefore)
{
    const std::string book = WriteShortPageBook("book.kvf", FALSE, 4);
    const struct {
        bool readBefore;
        bool damaged;
        std::vector<std::string> texts;
    } cases[] = {
        {false, true, {}},
        {true, true, {StringText(6303)}},
        {true, false, {StringText(6304)}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readBefore << c.damaged);
        std::remove(m_facade.annotationPath.c_str());
        if (c.damaged) {
            FILE* file = std::fopen(m_facade.annotationPath.c_str(), "wb");
            std::fputs("not a memo file", file);
            std::fclose(file);
        }
        m_answers.texts.clear();
        m_records.push_back(std::make_unique<tag_MgrContentsTbl>());
        m_records.back()->lastRead = c.readBefore ? 1767225600 : 0;
        m_facade.current = m_records.back().get();
        m_facade.paths[m_facade.current] = book;
        ASSERT_NE(m_template->OpenDocumentFile(Utf8ToUtf16(book).c_str(), TRUE), nullptr);
        PumpFor(30);
        EXPECT_EQ(c.texts, m_answers.texts);
        EXPECT_EQ(Memos()->GetMemoCount(), 0);
        CloseReader();
    }
}

TEST_F(EBookViewMemosTest, FortyMemosThenTheLimit)
{
    OpenWithMemos(FALSE, 40);
    m_answers.texts.clear();
    AddMemoAtPage(3, 12, u"四十一", 1900000000);
    EXPECT_EQ((std::vector<std::string>{StringText(6310)}), m_answers.texts);
    EXPECT_EQ(Memos()->GetMemoCount(), 40);
}

// A finder whose results the test posts through the window layer's queue, as the book's
// worker does.
class QueuedFinder : public ISearchFinder {
public:
    tagKVFFindPos* Start(const std::u16string& text, const SRenderLocation&) override
    {
        texts.push_back(text);
        started = TRUE;
        return &block;
    }
    BOOL FindAsync(BOOL, tagKVFFindPos*) override { return running = TRUE; }
    tagKVFFindPos* RestartFromFirst() override { return &block; }
    tagKVFFindPos* RestartFromLast() override { return &block; }
    BOOL IsRunning() override { return running; }
    void Wait() override { running = FALSE; }
    void Cancel() override
    {
        running = FALSE;
        ++cancels;
    }
    void Reset() override
    {
        running = FALSE;
        started = FALSE;
        ++resets;
    }
    BOOL HasSearch() override { return started; }
    // The worker's result reaches the dialog through the queue.
    void Post(HWND dialog, WPARAM kind)
    {
        running = FALSE;
        ::PostMessage(dialog, UM_SEARCH_RESULT, kind,
                      reinterpret_cast<LPARAM>(kind == KVF_FIND_FAILED ? nullptr : &block));
    }

    tagKVFFindPos block{};
    std::vector<std::u16string> texts;
    BOOL started = FALSE;
    BOOL running = FALSE;
    int cancels = 0;
    int resets = 0;
};

class SearchOwner : public ISearchOwner {
public:
    explicit SearchOwner(CWnd* window) : m_window(window) {}
    CWnd* GetViewWindow() override { return m_window; }
    void SetSearchLock(BOOL release) override { locks.push_back(release); }
    std::vector<BOOL> locks;

private:
    CWnd* m_window;
};

bool Enabled(HWND dialog, UINT id) { return ::IsWindowEnabled(::GetDlgItem(dialog, static_cast<int>(id))) != FALSE; }

TEST_F(EBookViewMemosTest, TheSearchDialogsStatesOverAFinderThatPostsThroughTheQueue)
{
    RecordingOwner owner({UM_SEARCH_END});
    ASSERT_TRUE(owner.Make(800, 600));
    SearchOwner view(&owner);
    auto finder = std::make_unique<QueuedFinder>();
    QueuedFinder* fake = finder.get();
    CFindInputDlg dialog(&owner);
    _SVMStatus status{};
    ASSERT_TRUE(dialog.Create(&view, nullptr, nullptr, &status, std::move(finder)));
    const HWND hwnd = dialog.m_hWnd;
    PumpFor(30);
    EXPECT_EQ(dialog.GetWindowText(), Utf8ToUtf16(StringText(5020)));
    EXPECT_TRUE(Enabled(hwnd, IDC_FIND_FORWARD));

    // A 256th character is refused.
    DialogType(hwnd, IDC_FIND_TEXT, std::u16string(256, u'字'));
    std::u16string typed = DescribeDialog(hwnd).Find(IDC_FIND_TEXT)->text;
    EXPECT_EQ(typed.size(), 255u);
    ::SetWindowText(::GetDlgItem(hwnd, IDC_FIND_TEXT), u"");
    DialogType(hwnd, IDC_FIND_TEXT, u"検索する言葉");
    PumpFor(20);
    SavePicture(hwnd, "search-idle");

    // Searching: the buttons and the field wait, Cancel stays; the hit comes through the queue.
    DialogClick(hwnd, IDC_FIND_FORWARD);
    EXPECT_EQ(dialog.GetState(), SearchState::Searching);
    EXPECT_EQ(dialog.GetWindowText(), Utf8ToUtf16(StringText(5019)));
    EXPECT_FALSE(Enabled(hwnd, IDC_FIND_FORWARD));
    EXPECT_FALSE(Enabled(hwnd, IDC_FIND_BACKWARD));
    EXPECT_FALSE(Enabled(hwnd, IDC_FIND_TEXT));
    EXPECT_TRUE(Enabled(hwnd, IDCANCEL));
    PumpFor(20);
    SavePicture(hwnd, "search-searching");
    fake->Post(hwnd, KVF_FIND_FOUND);
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetState() == SearchState::Idle; }));
    EXPECT_EQ(dialog.Session().GetCurrent(), &fake->block);
    EXPECT_TRUE(Enabled(hwnd, IDC_FIND_FORWARD));

    // The end of the book, declined.
    m_answers.texts.clear();
    m_answers.answers = {IDNO};
    DialogClick(hwnd, IDC_FIND_FORWARD);
    fake->Post(hwnd, KVF_FIND_PASSED_LAST);
    ASSERT_TRUE(PumpUntil([&] { return !m_answers.texts.empty() && dialog.GetState() == SearchState::Idle; }));
    EXPECT_EQ((std::vector<std::string>{StringText(6702)}), m_answers.texts);
    EXPECT_EQ(fake->texts.size(), 1u);

    // Cancel while the finder runs stops it and keeps the dialog.
    DialogClick(hwnd, IDC_FIND_BACKWARD);
    ASSERT_EQ(dialog.GetState(), SearchState::Searching);
    DialogClick(hwnd, IDCANCEL);
    EXPECT_EQ(fake->cancels, 1);
    EXPECT_EQ(dialog.GetState(), SearchState::Idle);
    EXPECT_TRUE(dialog.IsWindowVisible());
    PumpFor(20);
    EXPECT_TRUE(owner.Taken(UM_SEARCH_END).empty());

    // Cancel when idle: the lock goes and the view hears the end.
    DialogClick(hwnd, IDCANCEL);
    PumpFor(20);
    EXPECT_EQ(fake->resets, 1);
    EXPECT_EQ((std::vector<BOOL>{TRUE}), view.locks);
    EXPECT_EQ(owner.Taken(UM_SEARCH_END).size(), 1u);
}

TEST_F(EBookViewMemosTest, EscTypedOnTheMemoListClosesTheBookAndKeepsTheMemos)
{
    OpenWithMemos(FALSE, 3);
    ShowList();
    Memos()->SetFocus();
    ASSERT_NE(::GetFocus(), View()->m_hWnd);
    SimulateKeyStroke(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });
    ASSERT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_facade.touches, 1);
    EXPECT_TRUE(m_answers.texts.empty()) << "the memo file was saved";

    // Reopened, the book has its three memos.
    ASSERT_NE(Open(m_folder.File("rtl.kvf")), nullptr);
    EXPECT_EQ(Memos()->GetMemoCount(), 3);
}

TEST_F(EBookViewMemosTest, CtrlFTypedOnThePagesOpensTheSearch)
{
    ASSERT_NE(Open(WriteShortPageBook("book.kvf", FALSE, 12)), nullptr);
    // On the cover it opens nothing.
    View()->SetFocus();
    SimulateKeyStroke('F', MK_CONTROL);
    PumpFor(20);
    EXPECT_FALSE(View()->IsSearchOpen());

    ReadFromTheBeginning();
    View()->SetFocus();
    // F alone, or with Shift as well, is no search.
    SimulateKeyStroke('F');
    SimulateKeyStroke('F', MK_CONTROL | MK_SHIFT);
    PumpFor(20);
    EXPECT_FALSE(View()->IsSearchOpen());

    SimulateKeyStroke('F', MK_CONTROL);
    PumpFor(20);
    ASSERT_TRUE(View()->IsSearchOpen());
    EXPECT_TRUE(View()->GetSearchDialog()->IsWindowVisible());
    EXPECT_TRUE(View()->GetControlPanel()->HasTemporaryMask());
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "nothing stays held";
}

TEST_F(EBookViewMemosTest, SearchingTheBookFromThePanelWithBothWrapQuestions)
{
    ASSERT_NE(Open(WriteShortPageBook("book.kvf", FALSE, 12)), nullptr);
    ReadFromTheBeginning();
    ASSERT_TRUE(View()->GoToPosition(5, 11, TRUE));
    const int opened = CurrentPageIndex();
    ASSERT_TRUE(PanelEnables(ID_FIND_TEXT));

    Command(ID_FIND_TEXT);
    ASSERT_TRUE(View()->IsSearchOpen());
    CFindInputDlg* dialog = View()->GetSearchDialog();
    const HWND hwnd = dialog->m_hWnd;
    EXPECT_TRUE(View()->GetControlPanel()->HasTemporaryMask());
    EXPECT_FALSE(PanelEnables(ID_FIND_TEXT));
    EXPECT_EQ(View()->GetActiveController()->m_mode, 2u);

    const auto search = [&](const std::u16string& text, UINT button) {
        ::SetWindowText(::GetDlgItem(hwnd, IDC_FIND_TEXT), u"");
        DialogType(hwnd, IDC_FIND_TEXT, text);
        DialogClick(hwnd, button);
        return PumpUntil([&] { return dialog->GetState() == SearchState::Idle; }, 5000);
    };
    // Forward from the opening page, then on from the hit.
    ASSERT_TRUE(search(u"第9頁", IDC_FIND_FORWARD));
    EXPECT_EQ(CurrentPageIndex(), 8);
    EXPECT_TRUE(m_answers.texts.empty());

    // Behind the hit, forward: the end of the book, then from the start.
    m_answers.texts.clear();
    ASSERT_TRUE(search(u"第3頁", IDC_FIND_FORWARD));
    EXPECT_EQ((std::vector<std::string>{StringText(6702)}), m_answers.texts);
    EXPECT_EQ(CurrentPageIndex(), 2);

    // Ahead of the hit, backward: the start of the book, then from the end.
    m_answers.texts.clear();
    ASSERT_TRUE(search(u"第11頁", IDC_FIND_BACKWARD));
    EXPECT_EQ((std::vector<std::string>{StringText(6701)}), m_answers.texts);
    EXPECT_EQ(CurrentPageIndex(), 10);

    // Nowhere in the book: the question comes at each end until the user declines.
    m_answers.texts.clear();
    m_answers.answers = {IDYES, IDNO};
    ASSERT_TRUE(search(u"無い言葉", IDC_FIND_FORWARD));
    EXPECT_EQ((std::vector<std::string>{StringText(6702), StringText(6702)}), m_answers.texts);
    EXPECT_NE(opened, CurrentPageIndex());

    // Closing the dialog gives the panel back; Back returns to where the search began.
    DialogClick(hwnd, IDCANCEL);
    PumpFor(30);
    EXPECT_FALSE(View()->IsSearchOpen());
    EXPECT_EQ(View()->GetSearchDialog(), nullptr);
    EXPECT_FALSE(View()->GetControlPanel()->HasTemporaryMask());
    EXPECT_TRUE(PanelEnables(ID_FIND_TEXT));
    EXPECT_EQ(View()->GetActiveController()->m_mode, 0u);
    Command(ID_BACK);
    EXPECT_EQ(CurrentPageIndex(), opened);
}

TEST_F(EBookViewMemosTest, ClosingTheBookWhileASearchRunsEndsTheWorkerFirst)
{
    // Many pages, so that the worker is still walking when the book closes.
    ASSERT_NE(Open(WriteShortPageBook("long.kvf", FALSE, 400)), nullptr);
    ReadFromTheBeginning();
    Command(ID_FIND_TEXT);
    ASSERT_TRUE(View()->IsSearchOpen());
    const HWND hwnd = View()->GetSearchDialog()->m_hWnd;
    DialogType(hwnd, IDC_FIND_TEXT, u"無い言葉");
    DialogClick(hwnd, IDC_FIND_FORWARD);
    CloseReader();
    EXPECT_EQ(View(), nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
    // Nothing posted by the worker reaches a window that is gone.
    PumpFor(50);
}

} // namespace
