// The bookmark record: its defaults, its time stamp and its stored encoding.
#include "bookfile/KVFBookmark.h"

#include "platform/FileApi.h"
#include "platform/SystemTime.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {
// The system clock in whole seconds, read as the bookmark reads it: time() may lag it by a tick.
uint64_t SecondsSince1970()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(floor<seconds>(system_clock::now()).time_since_epoch().count());
}

std::vector<BYTE> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const std::vector<BYTE>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be opened for reading right after.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// CREATE_ALWAYS empties an existing file, so a case that reuses the name cannot inherit bytes from
// a longer record written before it.
HANDLE Open(const std::string& path, bool write)
{
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The record as the encoding lays it out.
std::vector<BYTE> Record(DWORD textBytes, const std::vector<BYTE>& text, DWORD dataBytes, const std::vector<BYTE>& data)
{
    ByteWriter w;
    // The time goes out low half first: 0x89ABCDEF, then 0x01234567, make up 0x0123456789ABCDEF.
    w.U32(1).U16(120).U16(180).U32(0x89ABCDEF).U32(0x01234567);
    // The first five words are the start position and the next five the return position. With the
    // 16 bytes before them they end at offset 56, where the text length follows, then the data
    // length at 60, so the head is 64 bytes.
    for (DWORD word : {10u, 12u, 10u, 8u, 0u, 20u, 6u, 4u, 0u, 0u})
        w.U32(word);
    w.U32(textBytes).U32(dataBytes).Bytes(text);
    // Rounds up to a multiple of four, counted from the start of the record: 5 bytes of text end
    // at 69, so the data starts at 72. The padding is not included in the stored lengths.
    w.PadTo((w.Size() + 3) / 4 * 4).Bytes(data);
    return w.PadTo((w.Size() + 3) / 4 * 4).Data();
}

// These values must match the ones fixed in Record(), otherwise the byte comparison fails for
// every case.
CKVFBookmark Sample()
{
    CKVFBookmark bookmark;
    bookmark.m_zoomMode = 1;
    bookmark.m_normalZoom = 120;
    bookmark.m_zoomModeZoom = 180;
    bookmark.m_time = 0x0123456789ABCDEFull;
    bookmark.m_start = {10, 12, 10, 8, 0};
    bookmark.m_return = {20, 6, 4, 0, 0};
    return bookmark;
}

} // namespace

TEST(KVFBookmark, NewBookmarkIsStampedNowWithDefaultZoom)
{
    const uint64_t before = SecondsSince1970();
    CKVFBookmark bookmark;
    EXPECT_GE(bookmark.m_time, before);
    // The clock is read before and after construction, so the test holds even if a second passes
    // in between.
    EXPECT_LE(bookmark.m_time, SecondsSince1970());
    EXPECT_EQ(bookmark.m_zoomMode, 0u);
    EXPECT_EQ(bookmark.m_normalZoom, 100);
    EXPECT_EQ(bookmark.m_zoomModeZoom, 150);
    EXPECT_EQ(bookmark.m_start.pageId, 0u);
    EXPECT_EQ(bookmark.m_return.pageId, 0u);
    EXPECT_EQ(bookmark.GetTextBytes(), 0u);
    // Text that was never set still reads as a terminated empty string, not as a null pointer.
    EXPECT_EQ(bookmark.GetText()[0], u'\0');

    bookmark.m_time = 0;
    bookmark.SetTimeNow();
    EXPECT_GE(bookmark.m_time, before);
}

// The expected fields come from localtime_r for the same second, so the test passes in whichever
// time zone the machine uses.
TEST(KVFBookmark, LocalTimeIsTheStoredSecondInTheLocalZone)
{
    CKVFBookmark bookmark;
    bookmark.m_time = 1700000000; // 2023-11-14 22:13:20 UTC
    SYSTEMTIME local;
    ASSERT_TRUE(bookmark.GetTimeLocal(&local));
    std::time_t moment = 1700000000;
    std::tm expected{};
    ASSERT_NE(nullptr, localtime_r(&moment, &expected));
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the plain year and
    // months from 1.
    EXPECT_EQ(expected.tm_year + 1900, local.wYear);
    EXPECT_EQ(expected.tm_mon + 1, local.wMonth);
    EXPECT_EQ(expected.tm_mday, local.wDay);
    EXPECT_EQ(expected.tm_wday, local.wDayOfWeek);
    EXPECT_EQ(expected.tm_hour, local.wHour);
    EXPECT_EQ(expected.tm_min, local.wMinute);
    EXPECT_EQ(expected.tm_sec, local.wSecond);
}

TEST(KVFBookmark, RecordIsWrittenByteForByteAndReadBack)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<BYTE> data;
        DWORD size;
    };
    // The sizes are the 64-byte head plus both parts, each padded to four. Three units are 6
    // bytes, padded to 8, giving 72. Two units are 4 bytes and five data bytes pad to 8, giving
    // 76.
    const Case cases[] = {
        {"no text, no data", u"", {}, 64},
        {"three units", u"栞の本", {}, 72},
        {"two units, five data bytes", u"メモ", {1, 2, 3, 4, 5}, 76},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKVFBookmark bookmark = Sample();
        // SetText takes its length in bytes, hence two for each UTF-16 unit.
        bookmark.SetText(c.text.data(), static_cast<DWORD>(c.text.size() * 2));
        bookmark.SetData(c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(c.size, bookmark.GetRecordBytes());

        const std::string path = folder.File("record");
        HANDLE out = Open(path, true);
        ASSERT_TRUE(bookmark.Write(out));
        CloseHandle(out);
        const DWORD textBytes = static_cast<DWORD>(c.text.size() * 2);
        const std::vector<BYTE> expected =
            Record(textBytes, ByteWriter().Utf16(c.text).Data(), static_cast<DWORD>(c.data.size()), c.data);
        EXPECT_EQ(expected, ReadWhole(path));

        CKVFBookmark read;
        // Old text is put in first so that reading has to replace it, also when the record holds
        // no text.
        read.SetText(u"old", 6);
        DWORD bytesRead = 0;
        HANDLE in = Open(path, false);
        ASSERT_TRUE(read.Read(in, &bytesRead));
        CloseHandle(in);
        EXPECT_EQ(c.size, bytesRead);
        EXPECT_EQ(1u, read.m_zoomMode);
        EXPECT_EQ(120, read.m_normalZoom);
        EXPECT_EQ(180, read.m_zoomModeZoom);
        EXPECT_EQ(0x0123456789ABCDEFull, read.m_time);
        EXPECT_EQ(8u, read.m_start.third);
        EXPECT_EQ(20u, read.m_return.pageId);
        EXPECT_EQ(c.text, std::u16string(read.GetText()));
        EXPECT_EQ(c.data, std::vector<BYTE>(read.GetData(), read.GetData() + read.GetDataBytes()));
    }
}

// An odd text length loses its stray byte from the text but still counts in full for the layout.
// Padding worked out from the 4 bytes kept would look for the data at 68 instead of 72.
TEST(KVFBookmark, OddTextLengthKeepsWholeUnitsAndItsPadding)
{
    TestFolder folder;
    const std::string path = folder.File("odd");
    // T = 5: two whole units and a stray byte, padded to 8; then 2 data bytes padded to 4.
    std::vector<BYTE> bytes = Record(5, {0x42, 0x30, 0x44, 0x30, 0x99}, 2, {7, 8});
    bytes.insert(bytes.end(), {0xCE, 0xFA, 0xED, 0xFE}); // what follows the record stays unread
    WriteWhole(path, bytes);
    CKVFBookmark read;
    DWORD bytesRead = 0;
    HANDLE in = Open(path, false);
    ASSERT_TRUE(read.Read(in, &bytesRead));
    CloseHandle(in);
    EXPECT_EQ(64u + 8 + 4, bytesRead);
    EXPECT_EQ(std::u16string(u"あい"), std::u16string(read.GetText()));
    // The length reported afterwards is that of the whole units, 4, not the stored 5.
    EXPECT_EQ(4u, read.GetTextBytes());
    EXPECT_EQ((std::vector<BYTE>{7, 8}), std::vector<BYTE>(read.GetData(), read.GetData() + read.GetDataBytes()));
}

TEST(KVFBookmark, RefusesShortRecordsAndLengthsBeyondTheFile)
{
    const std::vector<BYTE> good = Record(4, {0x42, 0x30, 0x44, 0x30}, 0, {});
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> hugeText = good;
    // Offsets 56 to 59 hold the text length, which becomes 0x7FFFFFFF.
    hugeText[56] = 0xFF;
    hugeText[57] = 0xFF;
    hugeText[58] = 0xFF;
    hugeText[59] = 0x7F;
    std::vector<BYTE> hugeData = good;
    // Offset 63 is the high byte of the data length, so 0 becomes 0x40000000.
    hugeData[63] = 0x40;
    // The first case is one byte short of the 64-byte head, and the second has only two of its
    // four text bytes.
    const Case cases[] = {
        {"head cut short", std::vector<BYTE>(good.begin(), good.begin() + 63)},
        {"text cut short", std::vector<BYTE>(good.begin(), good.begin() + 66)},
        {"text longer than the file", hugeText},
        {"data longer than the file", hugeData},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("bad");
        WriteWhole(path, c.bytes);
        CKVFBookmark read;
        read.SetText(u"old", 6);
        DWORD bytesRead = 0;
        HANDLE in = Open(path, false);
        EXPECT_FALSE(read.Read(in, &bytesRead));
        CloseHandle(in);
        // A failed read leaves the text empty and does not keep what the bookmark held before.
        EXPECT_EQ(0u, read.GetTextBytes());
    }
    CKVFBookmark bookmark;
    DWORD bytesRead = 0;
    EXPECT_FALSE(bookmark.Read(INVALID_HANDLE_VALUE, &bytesRead));
    EXPECT_FALSE(bookmark.Write(nullptr));
}

TEST(KVFBookmark, RecordFromBytesTakesItsWholeSpanAndRefusesEveryShortenedOne)
{
    const std::vector<BYTE> text = {'A', 0, 'B', 0, 'C'}; // an odd length keeps its whole units
    const std::vector<BYTE> data = {1, 2, 3};
    std::vector<BYTE> record = Record(5, text, 3, data);
    record.push_back(0xEE); // the next record's first byte is not taken
    CKVFBookmark bookmark;
    DWORD taken = 0;
    ASSERT_TRUE(bookmark.ReadRecord(record.data(), record.size(), &taken));
    // The record is 76 bytes: the head of 64, text padded to 8 and data padded to 4. The extra
    // byte makes the buffer 77, and it must not be counted.
    EXPECT_EQ(record.size() - 1, taken);
    EXPECT_EQ(std::u16string(u"AB"), bookmark.GetText());
    EXPECT_EQ(3u, bookmark.GetDataBytes());
    std::vector<BYTE> again;
    bookmark.AppendRecord(again);
    // Writing back stores the kept length of 4, so the stray 'C' is gone and the new record is 72
    // bytes, shorter than the one read.
    EXPECT_EQ(Record(4, {'A', 0, 'B', 0}, 3, data), again);
    // Runs over the lengths 0 to 75. At 75 only the final padding byte is missing, and the record
    // is still refused.
    for (size_t length = 0; length + 1 < record.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(bookmark.ReadRecord(record.data(), length, &taken));
        // Each refusal sets the count to 0 and clears the text, so a caller stepping through
        // several records cannot advance on an old count.
        EXPECT_EQ(0u, taken);
        EXPECT_EQ(0u, bookmark.GetTextBytes());
    }
}
