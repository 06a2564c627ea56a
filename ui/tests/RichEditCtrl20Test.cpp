// The rich edit box's UTF-16 transfer and its limit.
#include "ui/RichEditCtrl20.h"

#include "UiTestSupport.h"

#include "platform/window/Dialog.h"
#include "platform/window/SimulatedInput.h"

#include <functional>
#include <string>

namespace {

// Puts text into a rich edit box on a test window and compares it with what GetTextW reads back.
// The first test replaces the text of one box again and again, so leftovers of an earlier text
// would show. The second builds a new application and box for each case, caps the box at 26 units
// and feeds it simulated input.
TEST(RichEditCtrl20Test, TextsRoundTripThroughTheStreams)
{
    TestApp app;
    CRichEditCtrl20 edit;
    ASSERT_TRUE(
        edit.CreateEx(WS_EX_CLIENTEDGE, WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &app.m_main, 2001));
    EXPECT_TRUE(edit.GetExStyle() & WS_EX_CLIENTEDGE);
    std::u16string many;
    // Each turn adds four UTF-16 units (one character, a digit and a surrogate pair), so the loop
    // ends after 2250 turns at exactly 9000 units.
    for (int i = 0; many.size() < 9000; ++i)
        many += u"栞" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\U0002000B";
    const std::u16string texts[] = {
        u"縦書きの本\U00020B9Fを読む", // a surrogate pair in Japanese text
        u"",
        many, // more than one stream piece
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(text.size());
        edit.SetTextW(text.c_str());
        // Starting from a filled string makes the empty text a real case: GetTextW must replace
        // the contents, not append to them.
        std::u16string out = u"stale";
        edit.GetTextW(&out);
        EXPECT_EQ(text, out);
        EXPECT_EQ(text, edit.GetWindowText());
    }
    edit.SetText("ascii and 日本語");
    std::u16string out;
    edit.GetTextW(&out);
    EXPECT_EQ(u"ascii and 日本語", out);
}

TEST(RichEditCtrl20Test, TheLimitHoldsForTypedAndInputMethodText)
{
    const std::u16string memo = u"しおりのメモ";
    // This text is 26 units long and memo is 6, so of the 32 units entered the last 6 must be
    // missing.
    const std::u16string tooLong = u"二十六文字を超える入力は途中で止まり残りは入りません";
    const std::u16string twentyFive = u"abcdefghijklmnopqrstuvwxy";
    struct Case {
        const char* what;
        std::function<void(HWND dialog)> input;
        std::u16string expected;
    } cases[] = {
        {"typed keys", [&](HWND) { SimulateTyping(memo + tooLong); }, (memo + tooLong).substr(0, 26)},
        {"input-method text",
         [&](HWND dialog) {
             EXPECT_TRUE(DialogType(dialog, 2001, memo));
             EXPECT_TRUE(DialogType(dialog, 2001, tooLong));
         },
         (memo + tooLong).substr(0, 26)},
        // A pair that would end past the limit stays out whole; a single unit still fits.
        {"a typed pair at the limit", [&](HWND) { SimulateTyping(twentyFive + u"\U00020B9Fz"); }, twentyFive + u"z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        CRichEditCtrl20 edit;
        ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 300, 34), &app.m_main, 2001));
        edit.LimitText(26);
        edit.SetFocus();
        c.input(app.m_main.m_hWnd);
        std::u16string out;
        edit.GetTextW(&out);
        EXPECT_EQ(c.expected, out);
    }
}

} // namespace
