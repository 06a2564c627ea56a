// Registration of the program's window classes.
#include "ui/RegisterWindowClass.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// Covers both outcomes of RegisterWindowClass: a name given twice reports success both times and
// yields a class with the expected style, brush and cursor that a window can be made from, while
// an empty name ends in a thrown exception.
TEST(RegisterWindowClassTest, RegistersOnceWithTheControlsLook)
{
    ASSERT_TRUE(RegisterWindowClass(u"RegisterWindowClassTestClass"));
    EXPECT_TRUE(RegisterWindowClass(u"RegisterWindowClassTestClass"));
    WNDCLASSW wc;
    ASSERT_TRUE(GetClassInfo(nullptr, u"RegisterWindowClassTestClass", &wc));
    EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    EXPECT_EQ(wc.hbrBackground, SysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    HWND made = CreateWindowEx(0, u"RegisterWindowClassTestClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    DestroyWindow(made);
}

TEST(RegisterWindowClassTest, FailedRegistrationThrowsTheResourceException)
{
    bool thrown = false;
    try {
        RegisterWindowClass(u"");
    } catch (CResourceException* e) {
        thrown = true;
        // The exception arrives as a pointer, so the handler has to release it through its own
        // Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

} // namespace
