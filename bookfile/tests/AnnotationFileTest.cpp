// The memo file: its bytes, what a load refuses, memo order and limits, saving safely, re-keying.
#include "bookfile/AnnotationFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileApi.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef CStringX<CStringXTraitsW> CStringW;

// Ten UTF-16 units, which is why the re-keying test passes this ID with a length of 20 bytes.
const CStringW kBookId(u"KVBOOK0001");

// Stream buffer iterators copy raw bytes, so no whitespace is skipped. A file that cannot be
// opened gives an empty vector.
std::vector<BYTE> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream replaces any earlier contents and closes at the end of the statement, so
// the bytes are in the file before the caller loads it.
void WriteWhole(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The time doubles as the start page ID, so one number identifies a memo. SetText takes its length
// in bytes: "abc" is passed as 6.
CKVFBookmark Memo(uint64_t time, const std::u16string& text = u"")
{
    CKVFBookmark bookmark;
    bookmark.m_time = time;
    bookmark.m_start.pageId = static_cast<DWORD>(time);
    bookmark.SetText(text.data(), static_cast<DWORD>(text.size() * 2));
    return bookmark;
}

// A memo file as the format lays it out: records of 64 bytes with the given times, the first
// being the last reading position.
struct MemoFileBytes {
    DWORD version = 700;
    std::u16string bookId = u"KVBOOK0001";
    // Stored order: the last reading position, then the memos from oldest to newest. These
    // defaults therefore load as 500, 300, 100.
    std::vector<uint64_t> times = {500, 100, 300};
    // Changes only the total written in the header, never the records, so any value but 0 makes
    // the two disagree.
    int totalAdjust = 0;
    DWORD textBytes = 0; // of the last record; its text is not in the file

    // Writes a 64-byte header, the records, then one 32-bit offset per record. The header has the
    // magic at 0, version at 8, record count at 12, record bytes at 16, ID length in units at 20
    // and the ID at 22. The default three records give 64 + 192 + 12 = 268 bytes.
    std::vector<BYTE> Build() const
    {
        ByteWriter w;
        w.Utf16(u"ANT")
            .U16(0)
            .U32(version)
            .U32(static_cast<DWORD>(times.size()))
            .U32(static_cast<DWORD>(64 * times.size() + totalAdjust))
            .U16(static_cast<WORD>(bookId.size()))
            .Utf16(bookId)
            .PadTo(64);
        // Each pass must write exactly 64 bytes, since the total and the offsets count on it: 16 +
        // 4 + 36 + 8. The time lies at offset 8 of the record and the text length at 56.
        for (size_t i = 0; i < times.size(); ++i) {
            w.U32(0).U16(100).U16(150).U32(static_cast<DWORD>(times[i])).U32(0);
            w.U32(static_cast<DWORD>(times[i])).Zeros(36);
            w.U32(i + 1 == times.size() ? textBytes : 0).U32(0);
        }
        // Offsets count from the first record, not from the start of the file: 0, 64, 128 for
        // three records.
        for (size_t i = 0; i < times.size(); ++i)
            w.U32(static_cast<DWORD>(64 * i));
        return w.Data();
    }
};

// Lists the times from head to tail. GetNext returns the element at pos and moves pos on; it
// becomes null after the tail, which ends the loop.
std::vector<uint64_t> Times(const CAnnotationFile& file)
{
    std::vector<uint64_t> times;
    for (POSITION pos = file.GetList().GetHeadPosition(); pos;)
        times.push_back(file.GetList().GetNext(pos).m_time);
    return times;
}

class AnnotationFileTest : public testing::Test {
protected:
    std::string Path(const char* name = "KVBOOK0001.ant") const { return m_folder.File(name); }
    TestFolder m_folder;
};

TEST_F(AnnotationFileTest, SavesOldestFirstAndLoadsNewestFirst)
{
    CAnnotationFile file;
    // The load fails with -1 because there is no file yet, but it must still come first:
    // SaveAnnotationFile takes no path and later writes to the one given here.
    ASSERT_EQ(-1, file.LoadAnnotationFile(Path().c_str(), kBookId));
    EXPECT_FALSE(file.HasLastPosition());
    file.SetLastPosition(Memo(900, u"last"));
    file.AddMemo(Memo(200, u"二つ目"));
    file.AddMemo(Memo(700, u"abc"));
    file.AddMemo(Memo(100));
    // The last position stays at the head, and the memos follow by falling time although they were
    // added as 200, 700, 100.
    EXPECT_EQ((std::vector<uint64_t>{900, 700, 200, 100}), Times(file));
    ASSERT_TRUE(file.SaveAnnotationFile());

    const std::vector<BYTE> bytes = ReadWhole(Path());
    // "ANT" and a terminator as little-endian UTF-16.
    const std::vector<BYTE> magic = {0x41, 0, 0x4E, 0, 0x54, 0, 0, 0};
    EXPECT_EQ(magic, std::vector<BYTE>(bytes.begin(), bytes.begin() + 8));
    EXPECT_EQ(700u, ReadU32At(bytes, 8));
    EXPECT_EQ(4u, ReadU32At(bytes, 12));
    // Records: "last" (8 text bytes), 100 (none), 200 (6 text bytes + 2 padding), 700 (6 + 2).
    const DWORD sizes[] = {72, 64, 72, 72};
    // 280 bytes of records, so the whole file is 64 + 280 + 4 * 4 = 360 bytes.
    const DWORD total = 72 + 64 + 72 + 72;
    EXPECT_EQ(total, ReadU32At(bytes, 16));
    EXPECT_EQ(10u, ReadU16At(bytes, 20));
    EXPECT_EQ(u'K', ReadU16At(bytes, 22));
    // The ID ends at 22 + 20 = 42; the unit after it and the end of the header must be zero, with
    // no stray memory written out.
    EXPECT_EQ(0u, ReadU16At(bytes, 22 + 2 * 10));
    EXPECT_EQ(std::vector<BYTE>(10, 0), std::vector<BYTE>(bytes.begin() + 54, bytes.begin() + 64));
    ASSERT_EQ(64 + total + 16, bytes.size());
    // The last position is still first, but the memos now run from oldest to newest, the reverse
    // of the list.
    const uint64_t storedTimes[] = {900, 100, 200, 700};
    DWORD offset = 0;
    // The running sum of the record sizes gives the expected offsets 0, 72, 136 and 208. Each must
    // also lead to the record with the matching time.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offset, ReadU32At(bytes, 64 + total + 4 * i));
        EXPECT_EQ(storedTimes[i], ReadU32At(bytes, 64 + offset + 8));
        offset += sizes[i];
    }
    // "abc" is stored as T = 6 and two zero bytes.
    const DWORD abc = 64 + 72 + 64 + 72;
    // The record starts at 272 and its text at 272 + 64 = 336. Six text bytes end at 342, which is
    // abc + 70, where the padding begins.
    EXPECT_EQ(6u, ReadU32At(bytes, abc + 56));
    EXPECT_EQ(0u, ReadU16At(bytes, abc + 70));

    CAnnotationFile loaded;
    ASSERT_EQ(0, loaded.LoadAnnotationFile(Path().c_str(), kBookId));
    EXPECT_TRUE(loaded.HasLastPosition());
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ((std::vector<uint64_t>{900, 700, 200, 100}), Times(loaded));
    EXPECT_EQ(std::u16string(u"last"), loaded.GetList().GetHead().GetText());
    POSITION pos = loaded.GetList().GetHeadPosition();
    // Two steps pass the last position and memo 700, leaving pos on memo 200.
    loaded.GetList().GetNext(pos);
    loaded.GetList().GetNext(pos);
    EXPECT_EQ(std::u16string(u"二つ目"), loaded.GetList().GetAt(pos).GetText());
}

TEST_F(AnnotationFileTest, LoadRefusesWhatIsNotAValidMemoFileOfThisBook)
{
    struct Case {
        const char* what;
        MemoFileBytes file;
        int expected;
        std::vector<uint64_t> times;
    };
    // Starts from a valid file and changes one thing, so a refusal can only come from that change.
    auto with = [](auto change) {
        MemoFileBytes bytes;
        change(bytes);
        return bytes;
    };
    // 41 elements are the last position and 40 memos, the most a file may hold. Equal times keep
    // the expected list the same in either order.
    std::vector<uint64_t> fortyOne(41, 5);
    std::vector<uint64_t> fortyTwo(42, 5);
    // An older version loads but a newer one is refused. The longer ID begins with the whole ID of
    // this book, so comparing only the common length would wrongly accept it.
    const Case cases[] = {
        {"version 699", with([](MemoFileBytes& b) { b.version = 699; }), 0, {500, 300, 100}},
        {"version 701", with([](MemoFileBytes& b) { b.version = 701; }), -2, {}},
        {"41 elements", with([&](MemoFileBytes& b) { b.times = fortyOne; }), 0, fortyOne},
        {"42 elements", with([&](MemoFileBytes& b) { b.times = fortyTwo; }), -2, {}},
        {"another book's id", with([](MemoFileBytes& b) { b.bookId = u"KVBOOK0002"; }), -2, {}},
        {"a longer id", with([](MemoFileBytes& b) { b.bookId = u"KVBOOK00011"; }), -2, {}},
        {"a wrong total", with([](MemoFileBytes& b) { b.totalAdjust = 4; }), -2, {}},
        {"a text longer than the file", with([](MemoFileBytes& b) { b.textBytes = 0x10000; }), -2, {}},
        {"no records", with([](MemoFileBytes& b) { b.times.clear(); }), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWhole(Path(), c.file.Build());
        CAnnotationFile file;
        EXPECT_EQ(c.expected, file.LoadAnnotationFile(Path().c_str(), kBookId));
        if (c.expected == 0) {
            EXPECT_EQ(c.times, Times(file));
            // A valid file without records loads as an empty list with no last position, unlike a
            // refused file, which leaves one new element. The comparison with FALSE turns the BOOL
            // into a bool.
            EXPECT_EQ(!c.times.empty(), file.HasLastPosition() != FALSE);
        } else {
            // A fresh last position, made now, and nothing else.
            ASSERT_EQ(1, file.GetList().GetCount());
            // The file times in the table are at most 500, so a time above 1000 cannot have been
            // read from the file.
            EXPECT_GT(file.GetList().GetHead().m_time, 1000u);
            EXPECT_FALSE(file.HasLastPosition());
        }
        EXPECT_FALSE(file.IsModified());
    }

    std::vector<BYTE> wrongMagic = MemoFileBytes().Build();
    // Byte 4 is the low byte of the third magic character, so the file now begins with "ANX".
    wrongMagic[4] = 'X';
    WriteWhole(Path(), wrongMagic);
    CAnnotationFile file;
    EXPECT_EQ(-2, file.LoadAnnotationFile(Path().c_str(), kBookId));
    std::vector<BYTE> shortFile = MemoFileBytes().Build();
    // Cuts the file 36 bytes into its second record, while the header still promises three.
    shortFile.resize(64 + 100);
    WriteWhole(Path(), shortFile);
    EXPECT_EQ(-2, file.LoadAnnotationFile(Path().c_str(), kBookId));
    EXPECT_EQ(-1, file.LoadAnnotationFile(Path("missing.ant").c_str(), kBookId));
    EXPECT_EQ(-1, file.LoadAnnotationFile(nullptr, kBookId));
    // The same object went through all these failed loads, so each must replace the list rather
    // than add another fresh position to it.
    EXPECT_EQ(1, file.GetList().GetCount());
}

TEST_F(AnnotationFileTest, AnUnchangedListIsNotWritten)
{
    WriteWhole(Path(), MemoFileBytes().Build());
    CAnnotationFile file;
    ASSERT_EQ(0, file.LoadAnnotationFile(Path().c_str(), kBookId));
    // With the file gone, a save that wrote anything would bring it back. That is how the test
    // sees that an unchanged list is skipped, although the save still returns TRUE.
    ASSERT_TRUE(DeleteFileA(Path().c_str()));
    EXPECT_TRUE(file.SaveAnnotationFile());
    EXPECT_FALSE(Exists(Path()));
    file.RemoveAllMemos();
    EXPECT_TRUE(file.SaveAnnotationFile());
    EXPECT_TRUE(Exists(Path()));
    // Removing the memos keeps the last position, which leaves the header, one record without text
    // and one offset.
    EXPECT_EQ(64u + 64 + 4, ReadWhole(Path()).size());
}

TEST_F(AnnotationFileTest, MemosKeepNewestFirstAndStopAtForty)
{
    CAnnotationFile file;
    file.SetLastPosition(Memo(1));
    file.AddMemo(Memo(50, u"a"));
    file.AddMemo(Memo(50, u"b")); // before the memo of the same time
    file.AddMemo(Memo(10));
    file.AddMemo(Memo(90));
    std::vector<std::u16string> texts;
    for (POSITION pos = file.GetList().GetHeadPosition(); pos;)
        texts.push_back(file.GetList().GetNext(pos).GetText());
    // The last position has the smallest time here and still stays first, because it takes no part
    // in the sorting.
    EXPECT_EQ((std::vector<uint64_t>{1, 90, 50, 50, 10}), Times(file));
    EXPECT_EQ(u"b", texts[2]);
    EXPECT_EQ(u"a", texts[3]);

    // With the four memos above this makes 40, so the list has 41 elements including the last
    // position.
    for (int i = 0; i < 36; ++i)
        file.AddMemo(Memo(20));
    ASSERT_EQ(41, file.GetList().GetCount());
    file.AddMemo(Memo(1000));
    EXPECT_EQ(41, file.GetList().GetCount());
    // Memo 1000 would be the newest and stand at index 1. Finding 90 there shows that a full list
    // refuses a new memo instead of dropping its oldest.
    EXPECT_EQ(90u, Times(file)[1]);
}

TEST_F(AnnotationFileTest, ADamagedFileIsKeptAsideBeforeItIsReplaced)
{
    MemoFileBytes newer;
    newer.version = 701;
    const std::vector<BYTE> damaged = newer.Build();
    WriteWhole(Path(), damaged);
    CAnnotationFile file;
    ASSERT_EQ(-2, file.LoadAnnotationFile(Path().c_str(), kBookId));
    // A refused load leaves the list unmodified, and an unmodified list is not written. This
    // change is what makes the save below replace the file.
    file.SetLastPosition(Memo(42));
    ASSERT_TRUE(file.SaveAnnotationFile());
    EXPECT_EQ(damaged, ReadWhole(Path() + ".bak"));
    CAnnotationFile reloaded;
    ASSERT_EQ(0, reloaded.LoadAnnotationFile(Path().c_str(), kBookId));
    EXPECT_EQ((std::vector<uint64_t>{42}), Times(reloaded));

    // Later saves replace only the memo file.
    file.AddMemo(Memo(43));
    ASSERT_TRUE(file.SaveAnnotationFile());
    // The file replaced this time was a good one. Copying it aside as well would have overwritten
    // the only copy of the damaged memos.
    EXPECT_EQ(damaged, ReadWhole(Path() + ".bak"));
}

// Ends the process at once, without running destructors, just before the new file would take the
// old one's name. Exit code 0 tells the parent that the save got this far.
void EndProcessBeforeRename(const char*, const char*) { ::_exit(0); }

TEST_F(AnnotationFileTest, ACrashWhileSavingLeavesTheOldMemosWhole)
{
    WriteWhole(Path(), MemoFileBytes().Build());
    const std::vector<BYTE> before = ReadWhole(Path());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only, so saves in the test process keep working normally.
        SetAtomicFileBeforeRenameHook(EndProcessBeforeRename);
        CAnnotationFile file;
        file.LoadAnnotationFile(Path().c_str(), kBookId);
        // Needed to mark the list as modified; otherwise the save would write nothing and the hook
        // would never run.
        file.RemoveAllMemos();
        file.SaveAnnotationFile();
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with 1 when the save returns, so a save that bypassed the hook cannot pass
    // as a survived crash.
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the save never reached the rename";
    EXPECT_EQ(before, ReadWhole(Path()));
}

TEST_F(AnnotationFileTest, RekeyingWritesTheNewFileThenDeletesTheOld)
{
    WriteWhole(Path(), MemoFileBytes().Build());
    const std::u16string oldId = u"KVBOOK0001";
    const std::u16string newId = u"KVBOOK0001_2026";
    const std::string newPath = Path("KVBOOK0001_2026.ant");
    CAnnotationFile rekey;
    // The ID lengths are in bytes: 20 for the 10 units of the old ID, 30 for the 15 units of the
    // new one.
    ASSERT_TRUE(rekey.RekeyAnnotationFile(Path().c_str(), oldId.data(), 20, newPath.c_str(), newId.data(), 30));
    EXPECT_FALSE(Exists(Path()));
    CAnnotationFile loaded;
    ASSERT_EQ(0, loaded.LoadAnnotationFile(newPath.c_str(), CStringW(newId.c_str())));
    EXPECT_EQ((std::vector<uint64_t>{500, 300, 100}), Times(loaded));

    CAnnotationFile again;
    // Fails because the first re-keying deleted the source. The target already exists and must
    // survive this, as checked below.
    EXPECT_FALSE(again.RekeyAnnotationFile(Path().c_str(), oldId.data(), 20, newPath.c_str(), newId.data(), 30));
    // 31 bytes would end in the middle of a UTF-16 unit.
    EXPECT_FALSE(again.RekeyAnnotationFile(newPath.c_str(), newId.data(), 31, Path().c_str(), oldId.data(), 20));
    const std::u16string tooLong = u"KVBOOK0001_2026_X";
    // The new ID has 17 units, 34 bytes, and is refused before the existing file is touched.
    EXPECT_FALSE(again.RekeyAnnotationFile(newPath.c_str(), newId.data(), 30, Path().c_str(), tooLong.data(), 34));
    EXPECT_TRUE(Exists(newPath));
    // An old ID given with its terminator still names the file's ID.
    const std::u16string terminated(u"KVBOOK0001_2026\0", 16);
    // The 32 bytes are 15 units and the terminator. This call moves the memos back to the old name
    // and ID, and the next returns them for the checks that follow.
    ASSERT_TRUE(again.RekeyAnnotationFile(newPath.c_str(), terminated.data(), 32, Path().c_str(), oldId.data(), 20));
    ASSERT_TRUE(again.RekeyAnnotationFile(Path().c_str(), oldId.data(), 20, newPath.c_str(), newId.data(), 30));
    // Re-keying in place keeps the file.
    EXPECT_TRUE(again.RekeyAnnotationFile(newPath.c_str(), newId.data(), 30, newPath.c_str(), oldId.data(), 20));
    CAnnotationFile inPlace;
    EXPECT_EQ(0, inPlace.LoadAnnotationFile(newPath.c_str(), kBookId));
    // The same file spelled in another case is still the same file: it is kept.
    CAnnotationFile otherCase;
    EXPECT_TRUE(otherCase.RekeyAnnotationFile(newPath.c_str(), oldId.data(), 20, Path("KVBOOK0001_2026.ANT").c_str(),
                                              newId.data(), 30));
    CAnnotationFile kept;
    // Loading by the first spelling with the new ID shows both that the file survived and that its
    // ID was changed.
    EXPECT_EQ(0, kept.LoadAnnotationFile(newPath.c_str(), CStringW(newId.c_str())));
}

} // namespace
