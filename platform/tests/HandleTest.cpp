// Handles are looked up in the handle table: closed, doubled and foreign handles fail cleanly.
#include "platform/Handle.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(HandleTest, AClosedHandleNamesNothing)
{
    ScratchFolder folder;
    const std::string path = folder.Write("file", "abc");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);

    // A handle of one kind given where another is asked for.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetEvent(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    char buffer[4];
    DWORD read = 0;
    // The reverse mix-up: an event given where a file is wanted. Both handles are still open here,
    // so it is the kind of object that is refused.
    EXPECT_FALSE(ReadFile(event, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(CloseHandle(event));
    // Closed twice, or used after the close (the memory checker sees any touch of the freed
    // objects), even after new objects were made.
    HANDLE later = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // Made after the two closes, so that reuse of an old handle value would show: a stale call in
    // the table would then reach this event and succeed.
    ASSERT_NE(later, nullptr);
    // The calls are stored as functions so that one loop can check them alike. Each gives FALSE on
    // failure; the wait reports failure as WAIT_FAILED and is converted to fit.
    const struct {
        const char* name;
        std::function<BOOL()> call;
    } stale[] = {
        {"close the file again", [&] { return CloseHandle(file); }},
        {"close the event again", [&] { return CloseHandle(event); }},
        {"read the closed file", [&] { return ReadFile(file, buffer, sizeof buffer, &read, nullptr); }},
        {"set the closed event", [&] { return SetEvent(event); }},
        {"wait on the closed event", [&] { return WaitForSingleObject(event, 0) != WAIT_FAILED ? TRUE : FALSE; }},
        {"a handle never given out", [&] { return CloseHandle(reinterpret_cast<HANDLE>(intptr_t{0x7777770})); }},
        {"null", [&] { return CloseHandle(nullptr); }},
    };
    for (const auto& c : stale) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so that the error checked below must come from this call and not from
        // the entry before it.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // The event was created set, so a zero wait succeeds if the handle is still open. Had a stale
    // close hit it, this would give WAIT_FAILED.
    EXPECT_EQ(WaitForSingleObject(later, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(later));
}

TEST(HandleTest, ADuplicateIsAHandleOfItsOwn)
{
    // Manual reset and not yet set. Since a wait does not clear such an event, the signal given
    // through one handle can be seen again later through another.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, event);
    ASSERT_TRUE(CloseHandle(event));
    // Fails although the event itself is still alive through copy: what counts is whether this
    // handle is open, not whether its object exists.
    EXPECT_FALSE(CloseHandle(event));
    // The object lives on through the duplicate.
    EXPECT_TRUE(SetEvent(copy));
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);

    HANDLE moved = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved, 0, FALSE, DUPLICATE_CLOSE_SOURCE));
    // DUPLICATE_CLOSE_SOURCE closed copy as part of the call, so the new handle is now the one
    // left to close.
    EXPECT_FALSE(CloseHandle(copy)) << "closed by the duplication";
    // Still signalled from the SetEvent made through copy, which shows that moved names the same
    // event.
    EXPECT_EQ(WaitForSingleObject(moved, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(moved));

    HANDLE none = nullptr;
    // The source handle was closed just above, so there is nothing to duplicate.
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), moved, GetCurrentProcess(), &none, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
