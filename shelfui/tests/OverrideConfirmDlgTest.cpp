// The overwrite prompt: its caption, texts, buttons and check box with a long title cut, each
// button's answer, and the question asked from a worker thread while the UI thread serves it.
// With KVF_PICTURE_DIR set, the prompt is written there as overwrite-prompt.png.
#include "shelfui/OverrideConfirmDlg.h"

#include "platform/Clock.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Window.h"

#include "DialogSeen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

// Adds nothing to the shared fixture but a name for this group of tests; m_dialogs, which records
// and answers the dialogs, comes from the base.
class OverrideConfirm : public DialogSeenTest {};

// Returns a reference into the recorded dialog, so the record must outlive it. A missing control
// is reported as a failure and gives the static empty text, which keeps the reference valid.
const std::u16string& TextOf(const DialogInfo& dialog, UINT id)
{
    static const std::u16string none;
    const DialogControlInfo* control = dialog.Find(id);
    EXPECT_NE(nullptr, control) << id;
    return control ? control->text : none;
}

} // namespace

TEST_F(OverrideConfirm, ShowsTheCutTitleAndItsControls)
{
    // Set before Ask, which returns once the prompt is answered; the click at the end of this
    // handler is that answer.
    m_dialogs.onOpen = [](const DialogInfo& dialog) {
        if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
            auto picture = CaptureWindowPicture(dialog.hwnd);
            ASSERT_NE(nullptr, picture);
            picture->SavePng(std::string(folder) + "/overwrite-prompt.png");
        }
        DialogClick(dialog.hwnd, COverrideConfirmDlg::IDC_YES);
    };
    // Starts as TRUE so that the FALSE found afterwards must have been written by Ask.
    BOOL applyToAll = TRUE;
    // 44 bytes of code page 932: cut after the twentieth character.
    EXPECT_EQ(PROMPT_OVERWRITE,
              COverrideConfirmPrompt::Ask(CString(u"吾輩は猫である・坊っちゃん・草枕・三四郎と門"), &applyToAll));
    EXPECT_FALSE(applyToAll);
    // Stops the test here if there is no record, as the next line reads the first one.
    ASSERT_EQ(1u, m_dialogs.seen.size());
    const DialogInfo& dialog = m_dialogs.seen[0];
    EXPECT_EQ(353u, dialog.templateId);
    EXPECT_TRUE(dialog.modal);
    EXPECT_EQ(u"Quillo for Windows", dialog.caption);
    // The title has 22 characters of two bytes each. The first 20, or 40 bytes, stay, and three
    // dots replace the last two.
    EXPECT_EQ(u"転送先には以下の書籍が既に存在します。\n\n　　「吾輩は猫である・坊っちゃん・草枕・三四郎...」\n\n"
              u"上書きしますか？\n\n　「はい」 上書きして処理を続行する\n　「いいえ」 "
              u"上書きせずに処理を続行する\n　｢キャンセル」 処理を中断する",
              TextOf(dialog, COverrideConfirmDlg::IDC_PROMPT));
    // 6, 7 and 2 are the values of IDYES, IDNO and IDCANCEL.
    EXPECT_EQ(u"Yes (&Y)", TextOf(dialog, 6));
    EXPECT_EQ(u"いいえ(&N)", TextOf(dialog, 7));
    EXPECT_EQ(u"Cancel", TextOf(dialog, 2));
    EXPECT_EQ(u"Apply this answer to all selected books(&A)", TextOf(dialog, 1062));
    EXPECT_EQ(BST_UNCHECKED, dialog.Find(1062)->check);
}

TEST_F(OverrideConfirm, EachButtonGivesItsAnswer)
{
    // The check box is tried with both Yes and No. The last case ends the dialog with 12, which
    // belongs to none of the three buttons and so comes back as PROMPT_FAILED.
    const struct {
        const char* what;
        bool check;
        std::function<void(HWND)> act;
        int answer;
    } cases[] = {
        {"Yes", false, [](HWND d) { DialogClick(d, 6); }, PROMPT_OVERWRITE},
        {"Yes for all", true, [](HWND d) { DialogClick(d, 6); }, PROMPT_OVERWRITE},
        {"No for all", true, [](HWND d) { DialogClick(d, 7); }, PROMPT_DO_NOT_OVERWRITE},
        {"No", false, [](HWND d) { DialogClick(d, 7); }, PROMPT_DO_NOT_OVERWRITE},
        {"Cancel", false, [](HWND d) { DialogClick(d, 2); }, PROMPT_CANCEL},
        {"ended another way", false, [](HWND d) { DialogEnd(d, 12); }, PROMPT_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs.onOpen = [&](const DialogInfo& dialog) {
            // The box must be ticked before the button is clicked, because the button closes the
            // prompt.
            if (c.check)
                DialogClick(dialog.hwnd, COverrideConfirmDlg::IDC_APPLY_TO_ALL);
            c.act(dialog.hwnd);
        };
        BOOL applyToAll = FALSE;
        EXPECT_EQ(c.answer, COverrideConfirmPrompt::Ask(CString("短い題"), &applyToAll));
        // The tick is handed back whichever button was used; the comparison turns the BOOL into a
        // bool first.
        EXPECT_EQ(c.check, applyToAll != FALSE);
    }
}

TEST_F(OverrideConfirm, AWorkerAsksAndTheUiThreadShowsThePrompt)
{
    COverrideConfirmPrompt prompt;
    // Created on the test's own thread, the one that pumps events below, before the worker starts.
    ASSERT_TRUE(prompt.Create());
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> shownOn{0};
    m_dialogs.onOpen = [&](const DialogInfo& dialog) {
        shownOn = GetCurrentThreadId();
        DialogClick(dialog.hwnd, COverrideConfirmDlg::IDC_APPLY_TO_ALL);
        DialogClick(dialog.hwnd, COverrideConfirmDlg::IDC_NO);
    };
    // Set after the answer is stored, so the loop below ends when the worker has its result.
    std::atomic<bool> done{false};
    int answer = -1;
    BOOL applyToAll = FALSE;
    std::thread worker([&] {
        answer = prompt.AskOverwrite(CString("猫の本"), &applyToAll);
        done = true;
    });
    // The prompt is shown by this thread, so it must keep pumping while the worker waits. Going
    // straight to join() would leave both threads waiting for each other.
    while (!done)
        PumpWindowEvents();
    // After the join the plain variables answer and applyToAll can be read without a lock.
    worker.join();
    EXPECT_EQ(PROMPT_DO_NOT_OVERWRITE, answer);
    EXPECT_TRUE(applyToAll);
    EXPECT_EQ(uiThread, shownOn.load());
}
