/*
 * Checks a read-only stream laid over a caller's memory block, here ten digits. Each test builds
 * its own stream on the same bytes, so a moved position does not carry over. Reads are checked for
 * how they run out, seeks for how a refused move leaves the position, and Stat for what it fills
 * in.
 */
#include "bookfile/ReadStreamOnMemory.h"

#include <gtest/gtest.h>

namespace {

const char kData[] = "0123456789";
constexpr DWORD kSize = 10;

} // namespace

TEST(ReadStreamOnMemoryTest, ReadsWhatIsLeftAndThenReportsFalse)
{
    CReadStreamOnMemory stream(kData, kSize);
    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(stream.Read(buffer, 6, &read), S_OK);
    EXPECT_EQ(read, 6u);
    // Six bytes are asked for but 10 - 6 = 4 are left: a short read still gives S_OK, and S_FALSE
    // waits for the read that finds nothing.
    EXPECT_EQ(stream.Read(buffer, 6, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream.Read(buffer, 6, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(stream.Read(buffer, 0, nullptr), S_OK);
    EXPECT_EQ(stream.Read(nullptr, 1, &read), STG_E_INVALIDPOINTER);
}

TEST(ReadStreamOnMemoryTest, SeeksWithinTheBlockOnly)
{
    struct Case {
        const char* name;
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        // Keeps the preset 99 when no target is worked out; a refused target is still reported, so
        // 4 - 5 = -1 shows as 32 bits.
        ULONGLONG reported;
        DWORD positionAfter; // the position starts at 4
    } cases[] = {
        {"from the start", 7, STREAM_SEEK_SET, S_OK, 7, 7},
        {"back from the position", -3, STREAM_SEEK_CUR, S_OK, 1, 1},
        {"to the end exactly", 0, STREAM_SEEK_END, S_OK, 10, 10},
        {"past the end", 1, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 11, 4},
        {"before the start", -5, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 0xFFFFFFFF, 4},
        {"a move wider than 32 bits", 0x100000000LL, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 99, 4},
        {"an unknown origin", 0, 3, STG_E_INVALIDFUNCTION, 99, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReadStreamOnMemory stream(kData, kSize);
        ASSERT_EQ(stream.Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
        ULONGLONG reported = 99;
        EXPECT_EQ(stream.Seek(c.move, c.origin, &reported), c.result);
        EXPECT_EQ(reported, c.reported);
        ULONGLONG position = 0;
        stream.Seek(0, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position, c.positionAfter);
    }
}

TEST(ReadStreamOnMemoryTest, StatGivesTypeSizeAndModeOnly)
{
    CReadStreamOnMemory stream(kData, kSize);
    STATSTG stat;
    // A junk value, so that the zero below proves Stat clears the field.
    stat.mtime = 5;
    ASSERT_EQ(stream.Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize, kSize);
    EXPECT_EQ(stat.grfMode, static_cast<DWORD>(STGM_SHARE_EXCLUSIVE));
    EXPECT_EQ(stat.mtime, 0u);
    EXPECT_EQ(stream.Stat(nullptr, 0), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream.Write(kData, 1, nullptr), E_NOTIMPL);
}
