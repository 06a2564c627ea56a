// Books, memo files and dictionary-set members sent to, fetched from and deleted on kvfdevice,
// its card states, free space and built-in dictionaries, a PC that stops a transfer, and the
// device pulled out at every packet and bulk chunk of each transaction.
#include "tools/kvfdevice/tests/support/DeviceProcess.h"
#include "tools/kvfdevice/tests/support/PcSide.h"

#include "device/DevCtl.h"
#include "platform/TextConv.h"
#include "shelf/MgrTblFile.h"
#include "tests/support/DictionaryBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Test contents in which misplaced data shows. i * 7 alone, cut to a byte, repeats every 256
// bytes; i / 251 shifts the pattern as it goes on. With seed 'a' (97) byte 0 is 97, and byte 256
// is 97 + 1792 + 1, which leaves 98.
std::string Bytes(size_t count, char seed)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

// "ok" and the names the device's index lists, or the files of a store that an index lists.
std::string IndexOfFiles(const std::string& books, const std::string& dictionaries)
{
    // Builds from the folders on disk the very answer "index" should give, so the device's index
    // can be checked without a fixed list.
    std::vector<std::string> names;
    for (const std::string& name : ListFiles(books))
        names.push_back(name);
    for (const std::string& name : ListFiles(dictionaries)) {
        // A name under four characters is compared whole, because size() - 4 would wrap round and
        // substr would throw. Of the dictionary folder only .FPD counts: a set's .SID index lies
        // there too but is not listed by the device.
        std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
        if (tail == ".FPD")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string listed = "ok";
    for (const std::string& name : names)
        listed += " " + name;
    return listed;
}

class DeviceTransferTest : public ::testing::Test {
protected:
    // A failed start here keeps the test body from running. The built-in KOJIEN.FPD is why that
    // name appears in the memory indexes expected below.
    void SetUp() override { ASSERT_TRUE(device.Start({"--builtin", "KOJIEN.FPD"})); }

    std::string MemoryIndexOfFiles() const { return IndexOfFiles(device.MemoryBooks(), device.MemoryDictionaries()); }
    // No file half taken in is left anywhere on the device.
    void ExpectNoPartialFiles()
    {
        // Starts at the roots and not at the book folders, so a remnant in a set's folder or among
        // the index files is found too.
        for (const std::string& root : {device.MemoryRoot(), device.CardRoot()}) {
            for (const std::string& name : ListFiles(root))
                EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        }
    }

    CDeviceProcess device;
};

TEST_F(DeviceTransferTest, BookAndMemoGoToTheDeviceComeBackAndAreDeleted)
{
    const std::string book = Bytes(10000, 'a');
    const std::string memo = Bytes(300, 'm');
    // The memo is sent without a name: it takes the book's with .ant and goes to a folder of its
    // own. The index lists the book alone, and a delete that names the book must remove both.
    ASSERT_EQ(PcSendBook(kTargetMemory, "B0001.kvf", book, memo), 0);
    EXPECT_EQ(ReadFileBytes(device.MemoryBooks() + "B0001.kvf"), book);
    EXPECT_EQ(ReadFileBytes(device.MemoryRoot() + "/DATA/READER/BOOK/KVF/B0001.ant"), memo);
    EXPECT_EQ(device.Control("index memory"), "ok B0001.kvf KOJIEN.FPD");

    std::vector<SReceivedFile> files;
    ASSERT_EQ(PcFetchBook(kTargetMemory, "B0001.kvf", &files), 0);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "B0001.kvf");
    EXPECT_EQ(files[0].bytes, book);
    EXPECT_EQ(files[1].name, "B0001.ant");
    EXPECT_EQ(files[1].bytes, memo);

    ASSERT_EQ(PcDeleteBook(kTargetMemory, "B0001.kvf"), 0);
    EXPECT_FALSE(fs::exists(device.MemoryBooks() + "B0001.kvf"));
    EXPECT_FALSE(fs::exists(device.MemoryRoot() + "/DATA/READER/BOOK/KVF/B0001.ant"));
    EXPECT_EQ(device.Control("index memory"), "ok KOJIEN.FPD");
    EXPECT_EQ(PcFetchBook(kTargetMemory, "B0001.kvf", &files), 3);
}

TEST_F(DeviceTransferTest, BookTableOfEachStoreListsWhatItWasGivenAsTheDeviceNamesIt)
{
    ASSERT_EQ(PcSendBook(kTargetMemory, "B0005.kvx", "protected"), 0);
    ASSERT_EQ(PcSendBook(kTargetCard, "B0006.kvf", "on card"), 0);
    const SReceivedFile member{"C7654321.FPD", "d"};
    ASSERT_EQ(PcSendSetMember(kTargetCard, "S2345678", nullptr, member), 0);
    const struct {
        std::string table;
        // Each record is written as path, flags, date and category. Books carry the date and
        // category from the request that sent them, dictionaries 0 and 0. Both card records have
        // bit 64 in their flags (96 is 64 + 32, 68 is 64 + 4), which memory's 1 and 16 lack.
        std::vector<std::string> records;
    } stores[] = {
        {device.MemoryRoot() + "/DATA/BOOKLIST/MgrTbl.dat",
         {"/DATA/EBOOK/KOVA/DIC/KOJIEN.FPD 1 0 0", "/DATA/EBOOK/KOVA/BOOK/B0005.kvx 16 20261219 3"}},
        {device.CardRoot() + "/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat",
         {"/EBOOK/KOVA/BOOK/B0006.kvf 96 20261219 3", "/EBOOK/KOVA/DIC/S2345678/C7654321.FPD 68 0 0"}},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.table);
        // ReadTblFile hands over a linked list that the caller frees with FreeRecordList; the
        // texts are copied into listed before that.
        tag_MgrContentsTbl* records = nullptr;
        ASSERT_EQ(CMgrTblFile(store.table.c_str()).ReadTblFile(&records), CMgrTblFile::TBL_READ_OK);
        std::vector<std::string> listed;
        for (const tag_MgrContentsTbl* record = records; record; record = record->next)
            listed.push_back(std::string(record->path) + " " + std::to_string(record->flags) + " " +
                             std::to_string(record->date) + " " + std::to_string(record->categoryId));
        FreeRecordList(records);
        EXPECT_EQ(listed, store.records);
    }
    ASSERT_EQ(PcDeleteBook(kTargetCard, "B0006.kvf"), 0);
    EXPECT_EQ(device.Control("index card"), "ok S2345678/C7654321.FPD");
}

TEST_F(DeviceTransferTest, CardStatesFreeSpaceAndBuiltInDictionariesRefuseAsTheDeviceDoes)
{
    // Each row keeps the state the rows before it left. The third is refused because 6000 bytes
    // exceed a capacity of 5000; the last lifts the protection set by the second, and memory's
    // capacity stays low without touching a send to the card.
    const struct {
        const char* setup;
        WORD target;
        int result;
    } sends[] = {
        {"card absent", kTargetCard, kDeviceStatusCardMissing},
        {"card protected", kTargetCard, 3},
        {"capacity memory 5000", kTargetMemory, 3},
        {"card present", kTargetCard, 0},
    };
    for (const auto& c : sends) {
        SCOPED_TRACE(c.setup);
        ASSERT_EQ(device.Control(c.setup), "ok");
        EXPECT_EQ(PcSendBook(c.target, "B0002.kvf", Bytes(6000, 'b')), c.result);
    }
    EXPECT_TRUE(fs::exists(device.CardBooks() + "B0002.kvf"));
    EXPECT_FALSE(fs::exists(device.MemoryBooks() + "B0002.kvf"));

    EXPECT_EQ(PcDeleteBook(kTargetMemory, "KOJIEN.FPD"), 3);
    EXPECT_TRUE(fs::exists(device.MemoryDictionaries() + "KOJIEN.FPD"));
    ASSERT_EQ(device.Control("card absent"), "ok");
    EXPECT_EQ(PcDeleteBook(kTargetCard, "B0002.kvf"), kDeviceStatusCardMissing);
    std::vector<SReceivedFile> files;
    EXPECT_EQ(PcFetchBook(kTargetCard, "B0002.kvf", &files), kDeviceStatusCardMissing);
}

TEST_F(DeviceTransferTest, SetMemberWithItsIndexLandsInTheSetFolderAndLeavesWithItsLastMember)
{
    const SReceivedFile index{"S2345678.SID", "set index"};
    const SReceivedFile member{"C7654321.FPD", Bytes(5000, 'd')};
    ASSERT_EQ(PcSendSetMember(kTargetMemory, "S2345678", &index, member), 0);
    const std::string folder = device.MemoryDictionaries() + "S2345678/";
    EXPECT_EQ(ReadFileBytes(folder + "S2345678.SID"), index.bytes);
    EXPECT_EQ(ReadFileBytes(folder + "C7654321.FPD"), member.bytes);
    EXPECT_EQ(device.Control("index memory"), "ok KOJIEN.FPD S2345678/C7654321.FPD");

    SReceivedFile fetched;
    ASSERT_EQ(PcFetchSetMember(kTargetMemory, "S2345678", "S2345678.SID", &fetched), 0);
    EXPECT_EQ(fetched.bytes, index.bytes);
    ASSERT_EQ(PcFetchSetMember(kTargetMemory, "S2345678", "C7654321.FPD", &fetched), 0);
    EXPECT_EQ(fetched.bytes, member.bytes);

    // The request names the member alone. As it was the set's last, the device must drop the
    // folder with the .SID still in it.
    EXPECT_EQ(PcDeleteSetMember(kTargetMemory, "S2345678", "C7654321.FPD"), 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(device.Control("index memory"), "ok KOJIEN.FPD");
}

TEST_F(DeviceTransferTest, SetMembersAreRecordedWithTheirSetsIdFromTheIndexFile)
{
    // A set of a member of each sort with its display entry, as the PC's dictionary list sends it.
    SidFileSpec sid;
    sid.setEntry = SetEntry("SET0001", 3);
    sid.entries = {DisplayEntry("SET0001"), MemberEntry(1, "SET0001", "MEM0001", "第一辞書"),
                   MemberEntry(4, "SET0001", "MEM0002", "第二辞書")};
    const std::vector<BYTE> sidBytes = sid.Build();
    const SReceivedFile index{SidFileName("SET0001"), std::string(sidBytes.begin(), sidBytes.end())};
    const std::string folder = SetFolderName("SET0001");
    // The index travels with the first member; the next two pass nullptr and rely on the copy
    // already in the set's folder.
    ASSERT_EQ(PcSendSetMember(kTargetCard, folder, &index, {FpdFileName("MEM0001"), "first"}), 0);
    ASSERT_EQ(PcSendSetMember(kTargetCard, folder, nullptr, {FpdFileName("MEM0002"), "second"}), 0);
    // A member its set's index does not list keeps the name of its file.
    ASSERT_EQ(PcSendSetMember(kTargetCard, folder, nullptr, {FpdFileName("MEM0009"), "stray"}), 0);

    tag_MgrContentsTbl* records = nullptr;
    const std::string table = device.CardRoot() + "/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat";
    ASSERT_EQ(CMgrTblFile(table.c_str()).ReadTblFile(&records), CMgrTblFile::TBL_READ_OK);
    const std::array<BYTE, 16> setId = DicIdFor("SET0001");
    const struct {
        const char* member;
        BYTE flags;
        const char16_t* title;
        bool fromIndex;
    } expected[] = {{"MEM0001", CONTENTS_SET | CONTENTS_ON_CARD, u"第一辞書", true},
                    {"MEM0002", CONTENTS_SET_MEMBER | CONTENTS_ON_CARD, u"第二辞書", true},
                    {"MEM0009", CONTENTS_SET_MEMBER | CONTENTS_ON_CARD, nullptr, false}};
    const tag_MgrContentsTbl* record = records;
    for (const auto& e : expected) {
        const std::string name = FpdFileName(e.member);
        SCOPED_TRACE(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(record->path), "/EBOOK/KOVA/DIC/" + folder + "/" + name);
        EXPECT_EQ(record->flags, e.flags);
        // titleLength counts bytes, and a title unit is two: the four characters of the first
        // title make 8 bytes.
        const std::u16string title(record->title, record->titleLength / 2);
        if (e.fromIndex) {
            // contentId holds the set's id, the same for both listed members, and bookId the
            // member's own.
            EXPECT_EQ(0, std::memcmp(record->contentId, setId.data(), setId.size()));
            EXPECT_EQ(title, e.title);
            const std::array<BYTE, 16> memberId = DicIdFor(e.member);
            // bookId packs 16 id bytes into eight units, low byte first, so bytes 0x34 and 0x12
            // give 0x1234. Checking units 0 and 7 covers both ends.
            EXPECT_EQ(record->bookId[0], static_cast<WCHAR>(memberId[0] | memberId[1] << 8));
            EXPECT_EQ(record->bookId[7], static_cast<WCHAR>(memberId[14] | memberId[15] << 8));
        } else {
            EXPECT_EQ(title, Utf8ToUtf16(name.substr(0, name.size() - 4)));
        }
        record = record->next;
    }
    // Three members give three records: neither the .SID nor its display entry gets one.
    EXPECT_EQ(record, nullptr);
    FreeRecordList(records);
}

TEST_F(DeviceTransferTest, NamesThatLeaveTheirFolderAreRefused)
{
    // Where "../evil.kvf" leads from the book folder, one level up.
    const std::string outside = device.MemoryRoot() + "/DATA/EBOOK/KOVA/evil.kvf";
    EXPECT_EQ(PcSendBook(kTargetMemory, "../evil.kvf", "x"), 3);
    EXPECT_FALSE(fs::exists(outside));
    std::vector<SReceivedFile> files;
    // The file is really there now. A missing book is answered with 3 as well, so without it the
    // fetch and delete would pass for the wrong reason.
    WriteWholeFile(outside, "x");
    EXPECT_EQ(PcFetchBook(kTargetMemory, "../evil.kvf", &files), 3);
    EXPECT_EQ(PcDeleteBook(kTargetMemory, "../evil.kvf"), 3);
    EXPECT_TRUE(fs::exists(outside));
    const SReceivedFile member{"C7654321.FPD", "d"};
    // The set's folder name matters too: ".." would put the member beside the dictionary folder.
    EXPECT_EQ(PcSendSetMember(kTargetMemory, "..", nullptr, member), 3);
    EXPECT_FALSE(fs::exists(device.MemoryRoot() + "/DATA/EBOOK/KOVA/C7654321.FPD"));
    ExpectNoPartialFiles();
}

TEST_F(DeviceTransferTest, PcStoppingASendOrAFetchGetsTheDevicesAnswerAndLeavesNothingHalfDone)
{
    // Mid-send: the header and one chunk, then status 1.
    ASSERT_EQ(DevCtlOpenSession(), 0);
    // The steps of a send are made by hand, because PcSendBook would carry it through to the end.
    SSendBookRequest request;
    request.fileCount = 1;
    request.totalBytes = 10000;
    std::vector<BYTE> reply;
    ASSERT_EQ(PcExchange(BuildSendBookRequest(request), kSendBookReplyReadLength, &reply), 0);
    std::vector<BYTE> header;
    ASSERT_TRUE(BuildFileHeader(SFileHeader{10000, "B0003.kvf"}, &header));
    ASSERT_EQ(DevCtlSendPacket(header.data(), static_cast<int>(header.size())), 0);
    std::string chunk = Bytes(kBulkChunkLength, 'c');
    ASSERT_EQ(DevCtlWriteBulk(chunk.data(), static_cast<int>(chunk.size())), static_cast<int>(chunk.size()));
    ASSERT_EQ(PcSendStatus(kDeviceStatusStop), 0);
    SStatusPacket status;
    // The answer is read before the session closes, and its arrival means the device has cleaned
    // up, so no WaitIdle is needed. Which status it carries is not checked.
    EXPECT_EQ(PcReadStatus(&status), 0);
    DevCtlCloseSession();
    // The device answered once the partial file was gone.
    EXPECT_EQ(ListFiles(device.MemoryBooks()), std::vector<std::string>());
    ExpectNoPartialFiles();

    // Mid-fetch: the header read, then status 1 in place of the body.
    ASSERT_EQ(PcSendBook(kTargetMemory, "B0003.kvf", Bytes(10000, 'c')), 0);
    ASSERT_EQ(DevCtlOpenSession(), 0);
    std::vector<BYTE> fetch;
    ASSERT_TRUE(BuildFetchBookRequest(SBookNameRequest{kTargetMemory, "B0003.kvf"}, &fetch));
    ASSERT_EQ(PcExchange(fetch, kFetchReplyReadLength, &reply), 0);
    std::vector<BYTE> received(kFileHeaderReadLength);
    ASSERT_EQ(DevCtlReceivePacket(received.data(), static_cast<int>(received.size())), 0);
    ASSERT_EQ(PcSendStatus(kDeviceStatusStop), 0);
    EXPECT_EQ(PcReadStatus(&status), 0);
    DevCtlCloseSession();
    // The device serves the next session as ever.
    std::vector<SReceivedFile> files;
    EXPECT_EQ(PcFetchBook(kTargetMemory, "B0003.kvf", &files), 0);
}

TEST_F(DeviceTransferTest, FailedOrShortBulkTransfersFailTheTransactionAndLeaveNoPartialFile)
{
    // Three full chunks, so a fault at chunk 1, 2 or 3 has a chunk to strike.
    const std::string book = Bytes(3 * kBulkChunkLength, 'f');
    // B0007 is the source of the fetches and stays on the device; the sends use B0008, so a file
    // of that name after a failure is a leftover.
    ASSERT_EQ(PcSendBook(kTargetMemory, "B0007.kvf", book), 0);
    const struct {
        // Command 20 is the packet that opens a book send, so that fault is tied to the
        // transaction and not to a chunk number.
        const char* fault;
        bool send;
    } cases[] = {
        {"bulkfail chunk 1", true}, {"bulkfail chunk 3", true},  {"bulkfail chunk 2", false},
        {"short chunk 1", false},   {"noanswer chunk 2", false}, {"bulkfail command 20", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(device.Control(std::string("fault ") + c.fault), "ok");
        std::vector<SReceivedFile> files;
        int result =
            c.send ? PcSendBook(kTargetMemory, "B0008.kvf", book) : PcFetchBook(kTargetMemory, "B0007.kvf", &files);
        EXPECT_EQ(result, kLinkFailed);
        // The PC's call returns as soon as its side fails, while the device may still be tidying
        // up. Looking at its folders before it is idle would be a race.
        device.WaitIdle();
        ExpectNoPartialFiles();
        EXPECT_FALSE(fs::exists(device.MemoryBooks() + "B0008.kvf"));
        EXPECT_EQ(device.Control("index memory"), MemoryIndexOfFiles());
    }
    EXPECT_EQ(PcSendBook(kTargetMemory, "B0008.kvf", book), 0);
}

TEST_F(DeviceTransferTest, PulledOutAtEveryPacketAndChunkLeavesTheDeviceConsistentAndTheLinkFree)
{
    const std::string book = Bytes(3 * kBulkChunkLength + 100, 'p');
    const std::string memo = Bytes(50, 'q');
    const SReceivedFile index{"S2345678.SID", Bytes(kBulkChunkLength + 10, 'i')};
    const SReceivedFile member{"C7654321.FPD", Bytes(2 * kBulkChunkLength, 'r')};
    std::vector<SReceivedFile> files;
    SReceivedFile fetched;
    const struct {
        const char* name;
        // It returns void because ASSERT_EQ leaves a function with a plain return. The send rows
        // ignore the result of their delete, since the first time there is nothing to remove.
        std::function<void()> before; // puts the device into the transaction's starting state
        std::function<int()> run;
    } transactions[] = {
        {"book send", [&] { PcDeleteBook(kTargetMemory, "B0004.kvf"); },
         [&] { return PcSendBook(kTargetMemory, "B0004.kvf", book, memo); }},
        {"book fetch", [&] { ASSERT_EQ(PcSendBook(kTargetMemory, "B0004.kvf", book, memo), 0); },
         [&] { return PcFetchBook(kTargetMemory, "B0004.kvf", &files); }},
        {"delete", [&] { ASSERT_EQ(PcSendBook(kTargetMemory, "B0004.kvf", book, memo), 0); },
         [&] { return PcDeleteBook(kTargetMemory, "B0004.kvf"); }},
        {"set member with its index", [&] { PcDeleteSetMember(kTargetMemory, "S2345678", "C7654321.FPD"); },
         [&] { return PcSendSetMember(kTargetMemory, "S2345678", &index, member); }},
        {"set member fetch", [&] { ASSERT_EQ(PcSendSetMember(kTargetMemory, "S2345678", &index, member), 0); },
         [&] { return PcFetchSetMember(kTargetMemory, "S2345678", "C7654321.FPD", &fetched); }},
    };
    for (const auto& transaction : transactions) {
        for (const char* counter : {"packet", "chunk"}) {
            // n moves the pull one step later on each pass until the transaction ends before
            // reaching it. With five packets, passes 1 to 5 are cut off and pass 6 leaves the
            // fault pending and ends the loop; 100 is merely a bound.
            for (int n = 1; n < 100; ++n) {
                SCOPED_TRACE(std::string(transaction.name) + ", pulled out at " + counter + " " + std::to_string(n));
                ASSERT_EQ(device.Control("plug"), "ok");
                transaction.before();
                // Armed after before(), so the preparing transactions cannot set it off.
                ASSERT_EQ(device.Control("fault pull " + std::string(counter) + " " + std::to_string(n)), "ok");
                int result = transaction.run();
                if (device.Control("fault") == "ok pending") {
                    // The transaction has fewer packets or chunks than n: it went through whole.
                    EXPECT_EQ(result, 0);
                    // A pending fault left armed would strike the next transaction.
                    ASSERT_EQ(device.Control("fault clear"), "ok");
                    break;
                }
                EXPECT_NE(result, 0);
                EXPECT_EQ(DevCtlIsDevicePresent(), kDevCtlAbsent);
                device.WaitIdle();
                ExpectNoPartialFiles();
                // Pulled late, the device may have finished the work although the PC saw a
                // failure. Either outcome is allowed, so the index is held against the folders and
                // not against a fixed list.
                EXPECT_EQ(device.Control("index memory"), MemoryIndexOfFiles());
                // Plugged in again, the same transaction goes through.
                ASSERT_EQ(device.Control("plug"), "ok");
                // Prepared afresh for that same reason: a delete cut off at its answer may already
                // have removed the book.
                transaction.before();
                EXPECT_EQ(transaction.run(), 0);
            }
        }
    }
}

} // namespace
