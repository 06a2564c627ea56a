// Dialogs made from the program's templates: each template's controls, data exchange, edit
// limits with input-method text, end codes from buttons, workers and timers, the dialog
// manager's keyboard, a child dialog whose keys go to its view, and owners that go.
#include "WindowTestSupport.h"

#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Dialog.h"
#include "platform/window/MessageBox.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Sees each dialog and runs what the test asks of it.
class DialogSeen : public CDialogObserver {
public:
    // The dialog is recorded before the hook runs, so a hook that ends it still leaves its entry
    // in seen. The hook stays set until replaced, which is why tests that open several dialogs
    // assign it again or clear it.
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        seen.push_back(dialog);
        if (onOpen)
            onOpen(dialog);
    }
    std::vector<DialogInfo> seen;
    std::function<void(const DialogInfo&)> onOpen;
};

class TemplateDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetDialogObserver(&m_dialogs);
    }
    // The message box observer that one test installs is a local of its body and already destroyed
    // here, so it has to be cleared before the base class pumps the events left over. m_dialogs
    // goes with the fixture and is taken out at the same point.
    void TearDown() override
    {
        SetDialogObserver(nullptr);
        SetMessageBoxObserver(nullptr);
        WindowTest::TearDown();
    }
    DialogSeen m_dialogs;
};

TEST_F(TemplateDialogTest, EveryTemplateMakesItsControlsWithTheirIdsAndTexts)
{
    // What is expected of one template. The listed controls must exist; a control that the
    // template has but the list lacks goes unreported.
    struct Case {
        UINT id;
        const char16_t* caption;
        std::vector<std::pair<UINT, const char16_t*>> controls; // a null text is not checked
        // 0 skips the check for a default button, as for template 163.
        UINT defaultButton;
    } cases[] = {
        {100, u"About Quillo for Windows", {{1066, nullptr}, {1067, nullptr}, {1, u"OK"}}, 1},
        {162,
         u"Category Deletion",
         {{1012, u"Delete Category Only"},
          {1014, u"Delete Books Contained in Category"},
          {1016, u"Delete Category and Books"},
          {1017, u"Next"}},
         1017},
        {163, u"Message", {{2, u"Cancel"}, {1020, nullptr}, {1018, u"??%"}, {1051, u"Please wait . . ."}}, 0},
        {176,
         u"Flashpod Settings",
         {{1036, u"Detect Flashpod Automatically"},
          {1037, u"Select Flashpod Manually"},
          {1038, u"Disable Flashpod"},
          {1034, u"Selected Drive:"},
          {1035, nullptr},
          {1, u"Apply (&D)"},
          {1031, u"Refresh (&F)"},
          {2, u"Cancel"}},
         1},
        {198, u"Flashpod Settings", {{1036, nullptr}, {1035, nullptr}, {1, u"Apply (&D)"}, {2, u"Cancel"}}, 1},
        {335, u"Register Guidebook Memo", {{2001, u""}, {1, u"OK"}, {2, u"Cancel"}}, 1},
        {352, u"Quillo for Windows", {{1054, nullptr}, {1055, nullptr}, {1057, nullptr}, {1073, nullptr}}, 1},
        {353,
         u"Quillo for Windows",
         {{1063, nullptr},
          {6, u"Yes (&Y)"},
          {7, u"いいえ(&N)"},
          {2, u"Cancel"},
          {1062, u"Apply this answer to all selected books(&A)"}},
         6},
        {354, u"Guidebook Memo Compilation", {{2001, u""}, {1, u"OK"}}, 1},
        {366, u"Search inside book", {{1068, u""}, {4, u"Forward (&F)"}, {3, u"Search (&P)"}, {2, u"Cancel"}}, 4},
        {373,
         u"Scrapbook Retention",
         {{1069, u"Keep all pictures"},
          {1071, u"Keep range"},
          {1072, u"Retain right pages"},
          {1070, u"Retain left pages"},
          {1, u"OK"},
          {2, u"Cancel"}},
         1},
        {377,
         u"Quillo for Windows",
         {{1081, nullptr},
          {6, u"はい(&Y)"},
          {7, u"いいえ(&N)"},
          {2, u"キャンセル"},
          {1078, u"選択したファイルのすべてに適用する(&A)"}},
         6},
        {378, u"Quillo for Windows", {{6, u"はい(&Y)"}, {7, u"いいえ(&N)"}, {2, u"キャンセル"}, {1078, nullptr}}, 7},
        {389, u"Quillo for Windows", {{1084, nullptr}, {1, u"Reconnect (&R)"}, {2, u"Cancel"}}, 1},
        {391, u"Quillo for Windows", {{1084, nullptr}, {1, u"Yes (&Y)"}, {2, u"No (&N)"}}, 2},
        {392, u"Quillo for Windows", {{1, u"Yes (&Y)"}, {2, u"No (&N)"}}, 2},
        {393, u"Quillo for Windows", {{1, u"Yes (&Y)"}, {2, u"No (&N)"}}, 2},
        {394, u"Quillo for Windows", {{1, u"Yes (&Y)"}, {2, u"No (&N)"}}, 2},
        {395, u"Quillo for Windows", {{1084, nullptr}, {1, u"OK"}}, 1},
        {396, u"Quillo for Windows", {{1, u"Reconnect (&R)"}, {2, u"Cancel"}}, 1},
    };
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 800, 600));
    // The dialogs are modeless here, so each can be described while it is open and destroyed
    // before the next one is made. The trace adds the template's id to a failure, as the loop
    // itself would not show it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(c.id, &owner));
        DialogInfo info = DescribeDialog(dialog.m_hWnd);
        EXPECT_EQ(info.templateId, c.id);
        EXPECT_EQ(info.caption, c.caption);
        for (const auto& [id, text] : c.controls) {
            const DialogControlInfo* control = info.Find(id);
            // Fatal, because the pointer is dereferenced below.
            ASSERT_NE(control, nullptr) << id;
            if (text != nullptr) {
                EXPECT_EQ(control->text, text) << id;
            }
        }
        if (c.defaultButton != 0) {
            ASSERT_NE(info.Find(c.defaultButton), nullptr);
            EXPECT_TRUE(info.Find(c.defaultButton)->isDefault);
        }
        EXPECT_TRUE(dialog.DestroyWindow());
    }
    // The child panel of the reader and the sizes in dialog units of the font.
    CDialog panel;
    ASSERT_TRUE(panel.Create(333, &owner));
    EXPECT_TRUE(panel.GetStyle() & WS_CHILD);
    EXPECT_TRUE(panel.GetExStyle() & WS_EX_CONTROLPARENT);
    EXPECT_EQ(panel.GetParent(), &owner);
    CDialog confirm;
    ASSERT_TRUE(confirm.Create(391, &owner));
    RECT units{0, 0, 143, 59};
    // MapDialogRect converts in place from dialog units to pixels with the dialog's own font, so
    // 143 by 59 units must come out as exactly the client area that Create gave the window.
    MapDialogRect(confirm.m_hWnd, &units);
    CRect client;
    confirm.GetClientRect(&client);
    EXPECT_EQ(client.Width(), units.right);
    EXPECT_EQ(client.Height(), units.bottom);
    EXPECT_GT(client.Width(), 143); // a 9-point font's units are more than a pixel
    // An id without a template must make Create fail rather than leave an empty window.
    CDialog unknown;
    EXPECT_FALSE(unknown.Create(9999, &owner));
}

// Dialog 373: the method and page radio groups.
class ScrapModeDlg : public CDialog {
public:
    ScrapModeDlg() : CDialog(373) {}
    void DoDataExchange(CDataExchange* dx) override
    {
        // DDX_Radio is given the first button of a group and exchanges the zero-based index of the
        // checked one. The index follows the order in the template, not the ids: 1069 is 0 and
        // 1071 is 1, while in the page group 1072 is 0 and 1070 is 1.
        DDX_Radio(dx, 1069, m_method);
        DDX_Radio(dx, 1072, m_page);
    }
    int m_method = 0;
    int m_page = 0;
};

TEST_F(TemplateDialogTest, RadioGroupsExchangeTheirIndexes)
{
    ScrapModeDlg dialog;
    dialog.m_page = 1;
    // The hook runs inside DoModal, after the members have been written to the controls. The OK
    // click at its end reads the controls back, so the clicks on 1071 and 1072 turn method 0 and
    // page 1 into method 1 and page 0.
    m_dialogs.onOpen = [](const DialogInfo& d) {
        EXPECT_TRUE(d.Find(1069)->focused); // the first tab stop
        EXPECT_EQ(d.Find(1069)->check, BST_CHECKED);
        EXPECT_EQ(d.Find(1070)->check, BST_CHECKED); // page 1
        EXPECT_EQ(d.Find(1072)->check, BST_UNCHECKED);
        // The radio button is found under the point, not the group box framing it.
        RECT radio;
        GetWindowRect(GetDlgItem(d.hwnd, 1071), &radio);
        EXPECT_EQ(WindowFromPoint(POINT{radio.left + 2, radio.top + 2}), GetDlgItem(d.hwnd, 1071));
        EXPECT_TRUE(DialogClick(d.hwnd, 1071));
        EXPECT_TRUE(DialogClick(d.hwnd, 1072));
        // d describes the dialog as it was on opening, so the state after the clicks needs a new
        // description.
        EXPECT_EQ(DescribeDialog(d.hwnd).Find(1069)->check, BST_UNCHECKED); // the group's other one
        EXPECT_TRUE(DialogClick(d.hwnd, IDOK));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_method, 1);
    EXPECT_EQ(dialog.m_page, 0);
}

// Exchanges with a control the template does not have.
class MissingControlDlg : public CDialog {
public:
    MissingControlDlg() : CDialog(373) {}
    // The first exchange finds its control and the second does not, so the failure comes in the
    // middle of the exchange and not at its start.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Radio(dx, 1069, m_method);
        DDX_Text(dx, 2001, m_text); // only dialogs 335 and 354 have it
    }
    int m_method = 0;
    std::u16string m_text;
};

TEST_F(TemplateDialogTest, ExchangeWithAMissingControlFailsInsteadOfCrashing)
{
    MissingControlDlg dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(m_dialogs.seen.empty()); // never shown half filled
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 300, 300));
    // The same class can be created modeless although DoModal refuses it, which gives UpdateData a
    // live window to fail on in both directions: TRUE reads the controls into the members, FALSE
    // writes the members to the controls.
    ASSERT_TRUE(dialog.CDialog::Create(373, &owner));
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_FALSE(dialog.UpdateData(FALSE));
}

// Dialog 335: the memo field takes at most the limit in UTF-16 units.
class MemoDlg : public CDialog {
public:
    explicit MemoDlg(int limit) : CDialog(335), m_limit(limit) {}
    BOOL OnInitDialog() override
    {
        // As in MFC, the base call does the first exchange, so m_text is already in the field when
        // the limit is set. The last part of the test relies on this text staying whole: seven
        // characters under a limit of 3.
        CDialog::OnInitDialog();
        SendDlgItemLimit();
        return TRUE;
    }
    // EM_EXLIMITTEXT takes the limit in lParam; wParam has to be 0.
    void SendDlgItemLimit() { ::SendMessage(::GetDlgItem(m_hWnd, 2001), EM_EXLIMITTEXT, 0, m_limit); }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 2001, m_text); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the control's id and the high word the notification. The
        // message is only counted here and still goes to the base class, which needs it to handle
        // OK and Cancel.
        if (LOWORD(static_cast<DWORD>(wParam)) == 2001 && HIWORD(static_cast<DWORD>(wParam)) == EN_MAXTEXT)
            ++m_maxText;
        return CDialog::OnCommand(wParam, lParam);
    }
    int m_limit;
    int m_maxText = 0;
    std::u16string m_text;
};

TEST_F(TemplateDialogTest, MemoLimitCountsUnitsAndNeverSplitsASurrogatePair)
{
    // Each string in commits is typed as one piece. An emoji takes two UTF-16 units, so a limit of
    // 4 keeps two of three, and with a limit of 3, "ab" leaves one unit, into which only the "c"
    // of "cdef" fits.
    struct Case {
        int limit;
        std::vector<std::u16string> commits;
        std::u16string text;
        // EN_MAXTEXT is expected once for a commit that gets cut and not at all when the text just
        // fills the field, as five units do under a limit of 5.
        int maxText;
    } cases[] = {
        {5, {u"あいう", u"えお"}, u"あいうえお", 0},
        {5, {u"あいう", u"え😀"}, u"あいうえ", 1}, // the pair does not fit in the one unit left
        {6, {u"あいう", u"え😀"}, u"あいうえ😀", 0}, // it does in two
        {4, {u"😀😀😀"}, u"😀😀", 1},
        {3, {u"ab", u"cdef"}, u"abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.limit) + " " + std::to_string(c.commits.size()));
        MemoDlg dialog(c.limit);
        // The hook holds a reference to the current case, so it is set anew for each dialog.
        m_dialogs.onOpen = [&](const DialogInfo& d) {
            for (const std::u16string& commit : c.commits)
                EXPECT_TRUE(DialogType(d.hwnd, 2001, commit));
            DialogClick(d.hwnd, IDOK);
        };
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_text, c.text);
        EXPECT_EQ(dialog.m_maxText, c.maxText);
    }
    // Text the program sets is not cut.
    MemoDlg dialog(3);
    dialog.m_text = u"長いしおりメモ";
    m_dialogs.onOpen = [](const DialogInfo& d) {
        EXPECT_EQ(d.Find(2001)->text, u"長いしおりメモ");
        DialogEnd(d.hwnd, IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Dialog 377: Yes and No end the dialog as OK with the answer; the check box is read back.
class AddBookDlg : public CDialog {
public:
    AddBookDlg() : CDialog(377) {}
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Check(dx, 1078, m_applyToAll);
        DDX_Text(dx, 1081, m_message);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        UINT id = LOWORD(static_cast<DWORD>(wParam));
        // Other notifications of the same buttons carry the same id, hence the test for
        // BN_CLICKED. The answer is stored before OnOK ends the dialog; since both buttons return
        // IDOK from DoModal, m_answer is the only thing that tells Yes from No.
        if ((id == 6 || id == 7) && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
            m_answer = id == 6 ? 1 : 0;
            OnOK();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    int m_applyToAll = 0;
    // Remains -1 when neither Yes nor No was clicked, as after Cancel.
    int m_answer = -1;
    std::u16string m_message = u"指定された書籍ファイルは本棚管理されていません。";
};

TEST_F(TemplateDialogTest, YesAndNoOfTheAddBookDialogEndItAsOk)
{
    // The clicks are made in order. In the last case the box is checked first, but Cancel ends the
    // dialog without reading the controls back, so applyToAll stays 0 and the answer -1.
    struct Case {
        std::vector<UINT> clicks;
        INT_PTR result;
        int answer;
        int applyToAll;
    } cases[] = {
        {{6}, IDOK, 1, 0},
        {{1078, 7}, IDOK, 0, 1},
        {{1078, 2}, IDCANCEL, -1, 0},
    };
    for (const Case& c : cases) {
        AddBookDlg dialog;
        m_dialogs.onOpen = [&](const DialogInfo& d) {
            EXPECT_EQ(d.Find(1081)->text, dialog.m_message);
            for (UINT id : c.clicks)
                EXPECT_TRUE(DialogClick(d.hwnd, id));
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.m_answer, c.answer);
        EXPECT_EQ(dialog.m_applyToAll, c.applyToAll);
    }
}

// Dialog 163: starts its worker on the first idle moment; the worker's IDOK ends it.
class ProgressDlg : public CDialog {
public:
    ProgressDlg() : CDialog(163) {}
    // Destroying a std::thread that is still joinable terminates the program. The worker only
    // sleeps and posts, so it never waits for this thread and the join cannot block for long.
    ~ProgressDlg() override
    {
        if (m_worker.joinable())
            m_worker.join();
    }
    // Idle moments can come many times before the dialog ends. A started thread stays joinable
    // until it is joined, even once its function has returned, so the check below lets exactly one
    // worker start.
    LRESULT OnKickIdle(WPARAM, LPARAM) override
    {
        ++m_kicks;
        if (!m_worker.joinable()) {
            // The handle is copied so that the worker uses neither this nor any member of the
            // dialog from its own thread.
            HWND hwnd = m_hWnd;
            m_worker = std::thread([hwnd] {
                Sleep(20);
                ::PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            });
        }
        // As in MFC, FALSE says that there is no more idle work to do until further messages have
        // come.
        return FALSE;
    }
    int m_kicks = 0;
    std::thread m_worker;
};

// Dialog 391: ends itself with 7 from its timer.
class TimedDlg : public CDialog {
public:
    TimedDlg() : CDialog(391) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(440, 30);
        return TRUE;
    }
    // EndDialog sets the result directly, without OnOK or OnCancel, so DoModal returns the 7 as it
    // is.
    void OnTimer(UINT_PTR id) override
    {
        if (id == 440)
            EndDialog(7);
    }
};

TEST_F(TemplateDialogTest, DialogsEndByAWorkersPostedOkAndByTheirTimer)
{
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 300, 300));
    ProgressDlg progress;
    // The constructor takes no owner, so it is set here, before DoModal, which disables the owner
    // for as long as the dialog is open.
    progress.m_pParentWnd = &owner;
    m_dialogs.onOpen = [&](const DialogInfo& d) {
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_EQ(::GetLastActivePopup(owner.m_hWnd), d.hwnd); // the dialog is open over its owner
    };
    EXPECT_EQ(progress.DoModal(), IDOK);
    EXPECT_GE(progress.m_kicks, 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(::GetLastActivePopup(owner.m_hWnd), owner.m_hWnd);
    // The hook expects a disabled owner under the dialog. The next dialog is given no owner, so
    // the hook would fail for it.
    m_dialogs.onOpen = nullptr;
    TimedDlg timed;
    EXPECT_EQ(timed.DoModal(), 7);
}

TEST_F(TemplateDialogTest, ADialogWhoseOwnerGoesEndsAsCancelled)
{
    auto* owner = new LogWnd;
    ASSERT_TRUE(owner->MakeTop(0, 0, 300, 300));
    // Kept apart from the object so that the window can still be asked about once it has been
    // destroyed.
    HWND ownerWindow = owner->m_hWnd;
    CDialog dialog(162, owner);
    // Posted and not sent, so the close is served by the dialog's own modal loop after the dialog
    // has opened. The default handling of WM_CLOSE destroys the owner, and the dialog it owns goes
    // with it while DoModal is still running. The C++ object outlives its window and is deleted by
    // the test.
    m_dialogs.onOpen = [&](const DialogInfo&) { PostMessage(ownerWindow, WM_CLOSE, 0, 0); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(IsWindow(ownerWindow));
    delete owner;
}

TEST_F(TemplateDialogTest, KeyboardMovesOverTabStopsGroupsAndTheDefaultButton)
{
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 600, 400));
    class Recorder : public CDialog {
    public:
        Recorder() : CDialog(162) {}
        // Notes the id before the base class acts on the command, so commands holds what the
        // dialog manager sent, in order. The notification code in the high word is dropped.
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
        {
            commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
            return CDialog::OnCommand(wParam, lParam);
        }
        void OnOK() override {} // stays open for the next key
        void OnCancel() override {}
        std::vector<UINT> commands;
    } dialog;
    ASSERT_TRUE(dialog.Create(162, &owner));
    dialog.ShowWindow(SW_SHOW);
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    // Sends each key to whatever has the focus at that moment, or to the dialog if nothing has, so
    // a sequence of keys follows the focus as it moves.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(WidgetOf(GetFocus() != nullptr ? GetFocus() : dialog.m_hWnd), k, modifiers);
    };
    ::SetFocus(::GetDlgItem(dialog.m_hWnd, 1012));
    // Checks the third argument and clears the others from 1012 to 1016, so the group starts with
    // one checked button.
    dialog.CheckRadioButton(1012, 1016, 1012);
    key(Qt::Key_Down); // within the group, checking as it goes
    EXPECT_EQ(focusId(), 1014);
    EXPECT_EQ(dialog.IsDlgButtonChecked(1014), 1u);
    EXPECT_EQ(dialog.IsDlgButtonChecked(1012), 0u);
    key(Qt::Key_Tab); // out of the group to the next tab stop
    EXPECT_EQ(focusId(), 1017);
    key(Qt::Key_Tab); // around to the first
    // Tab enters a radio group at its checked button. Down has moved the check from 1012 to 1014,
    // so 1014 is now the group's stop.
    EXPECT_EQ(focusId(), 1014);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusId(), 1017);
    // Moving through the radio buttons may have sent commands of its own; only those of the next
    // two keys are to be compared.
    dialog.commands.clear();
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{1017, IDCANCEL}));
    // A mnemonic clicks its control; a disabled default button is not pressed.
    dialog.commands.clear();
    ::SetFocus(::GetDlgItem(dialog.m_hWnd, 1012));
    // The ampersand makes E the mnemonic, so Alt+E must focus and check 1016 and send its command.
    dialog.SetDlgItemText(1016, u"Delete &Everything");
    key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(focusId(), 1016);
    EXPECT_EQ(dialog.IsDlgButtonChecked(1016), 1u);
    ::EnableWindow(::GetDlgItem(dialog.m_hWnd, 1017), FALSE);
    key(Qt::Key_Return);
    // The one entry comes from the mnemonic. Return finds 1017 disabled and adds nothing.
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{1016}));
    // OnOK and OnCancel do nothing in this class, so the dialog has to be destroyed explicitly,
    // and before its owner goes.
    dialog.DestroyWindow();
}

// Dialog 333 as the reader's panel: keys of its controls go to the view instead.
class PanelDlg : public CDialog {
public:
    // Takes key messages for the panel itself and for any window inside it, and posts them on with
    // their parameters unchanged. Returning TRUE marks the message as dealt with, so neither the
    // control nor the dialog's navigation gets it; otherwise Left could move the focus within the
    // panel.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
            (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
            ::PostMessage(m_view, msg->message, msg->wParam, msg->lParam);
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    HWND m_view = nullptr;
};

TEST_F(TemplateDialogTest, AChildPanelSendsItsControlsKeysToTheView)
{
    LogWnd frame;
    ASSERT_TRUE(frame.MakeTop(0, 0, 900, 500));
    LogWnd view;
    ASSERT_TRUE(view.MakeChild(&frame, 0xE900, CRect(0, 0, 900, 500)));
    PanelDlg panel;
    panel.m_view = view.m_hWnd;
    ASSERT_TRUE(panel.Create(333, &view));
    EXPECT_TRUE(panel.IsWindowVisible());
    HWND button = ::GetDlgItem(panel.m_hWnd, 2016);
    ASSERT_NE(button, nullptr);
    ::SetFocus(button);
    Watch({WM_KEYDOWN, WM_KEYUP});
    QTest::keyClick(WidgetOf(button), Qt::Key_Left);
    // The panel posts the keys to the view, so they reach the log only when the queue is served.
    PumpWindowEvents();
    std::vector<LoggedMessage> downs = Taken(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, view.m_hWnd);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_LEFT));
    EXPECT_EQ(Taken(WM_KEYUP).size(), 1u);
    EXPECT_EQ(GetFocus(), button); // no dialog navigation took it
}

// A worker's message box shows on the UI thread wherever it serves sent messages.
TEST_F(TemplateDialogTest, AWorkersSendAndMessageBoxAreServedInAModalDialogAndInASentMessageWait)
{
    struct Answer : CMessageBoxObserver {
        // Answers the box from inside its own opening call, so no click is needed. The thread id
        // is taken here because this runs on the thread that shows the box, which is what the test
        // wants to know.
        void OnMessageBoxOpened(const MessageBoxInfo& box) override
        {
            texts.push_back(box.text);
            threads.push_back(GetCurrentThreadId());
            EndMessageBox(IDYES);
        }
        std::vector<std::u16string> texts;
        std::vector<DWORD> threads;
    } boxes;
    SetMessageBoxObserver(&boxes);
    LogWnd target;
    ASSERT_TRUE(target.MakeTop(0, 0, 50, 50));
    Watch({WM_USER + 5});
    std::atomic<int> answer{0};
    // Declared outside the hook because the hook starts the thread and the test joins it after
    // DoModal has returned.
    std::thread worker;
    CDialog dialog(395);
    m_dialogs.onOpen = [&](const DialogInfo& d) {
        // Plain copies of the handles go to the thread, which runs on after this call and its
        // reference d have ended.
        HWND hwnd = d.hwnd;
        HWND to = target.m_hWnd;
        // Started only once the dialog is open, so the send and the message box have just the
        // dialog's modal loop to serve them. The IDOK is posted last and therefore ends the dialog
        // after the answer has been stored.
        worker = std::thread([&answer, hwnd, to] {
            SendMessage(to, WM_USER + 5, 0, 0);
            answer = MessageBox(nullptr, u"書籍を削除しますか。", u"Lectoria", MB_YESNO);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        });
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    worker.join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(Taken(WM_USER + 5).size(), 1u);
    ASSERT_EQ(boxes.threads.size(), 1u);
    EXPECT_EQ(boxes.threads[0], GetCurrentThreadId());

    // The UI thread waits for the worker, serving only sent messages meanwhile.
    answer = 0;
    // Not signalled at first and reset by hand, so once the worker sets it, it stays set for
    // whichever wait looks next.
    CEvent done(FALSE, TRUE);
    HANDLE doneHandle = done;
    std::thread second([&answer, doneHandle] {
        answer = MessageBox(nullptr, u"続けますか。", u"Lectoria", MB_YESNO);
        SetEvent(doneHandle);
    });
    DWORD waited;
    // WAIT_OBJECT_0 + 1 means that a sent message woke the wait and not the event, so the wait is
    // begun again, with a new 5 seconds each time. Nothing is fetched in between: the wait itself
    // has to serve the worker's box. The join must come after it, as the worker cannot finish
    // until its box is answered here.
    do
        waited = MsgWaitForMultipleObjects(1, &doneHandle, FALSE, 5000, QS_SENDMESSAGE);
    while (waited == WAIT_OBJECT_0 + 1);
    second.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(boxes.texts.back(), u"続けますか。");
}

} // namespace
