// The device's storages and the smart shelf: the local index copies read once, hidden set records
// dropped, device paths, an unknown target, built-in dictionaries, a book too large for the
// memory, the overwrite answer carried to the card, set folders a failed fetch may remove, and
// books sent and fetched through the shelves with the device pulled out at every packet and
// chunk and with the device's card taken out mid-send.
#include "shelf/FolioStorage.h"

#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrTblFile.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/DicTestFolder.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include "platform/FileApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string IdOf(const tag_MgrContentsTbl* r)
{
    std::string id;
    for (size_t i = 0; i < kMgrBookIdUnits && r->bookId[i]; ++i)
        id += static_cast<char>(r->bookId[i]);
    return id;
}

// The record of the book file id + ".kvf" (the simulated device's own records name their book
// by file name only).
tag_MgrContentsTbl* Find(const CBookShelf& shelf, const std::string& id)
{
    for (tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
        if (CEBookStorage::GetRecordFileName(r) == CString((id + ".kvf").c_str()))
            return r;
    return nullptr;
}

// The file names of the shelf's records, sorted.
std::vector<std::string> RecordNames(const CBookShelf& shelf)
{
    std::vector<std::string> names;
    for (const tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
        names.push_back(CEBookStorage::GetRecordFileName(r).str());
    std::sort(names.begin(), names.end());
    return names;
}

// The book files of a folder, sorted.
std::vector<std::string> BookFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(folder))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".kvf")
            names.push_back(name);
    return names;
}

class ScriptedPrompt : public CBookShelfPrompt {
public:
    std::deque<std::pair<int, BOOL>> script;
    int asked = 0;
    int AskOverwrite(const CString&, BOOL* applyToAll) override
    {
        ++asked;
        if (script.empty())
            return PROMPT_FAILED;
        auto [answer, all] = script.front();
        script.pop_front();
        *applyToAll = all;
        return answer;
    }
};

// A record of the given path and flags, freed with the test.
struct SRecord {
    SRecord(const std::string& path, BYTE flags)
    {
        TestRecordTexts texts;
        texts.path = path;
        record = MakeTestRecord(texts);
        record->flags = flags;
    }
    ~SRecord() { FreeRecordList(record); }
    tag_MgrContentsTbl* record;
};

// Content ID bytes 4, 5, 6, 9, 10, 11 and 12 name a set folder.
void SetContentIdFolder(tag_MgrContentsTbl* record, const char digits[8])
{
    const int picked[] = {4, 5, 6, 9, 10, 11, 12};
    for (int i = 0; i < 7; ++i)
        record->contentId[picked[i]] = static_cast<BYTE>(digits[i]);
}

} // namespace

TEST(FolioStorage, IndexCopiesAreReadOnceAndHiddenSetRecordsDropped)
{
    CFolioComm* link = CFolioComm::Instance(FolioLinkRoot().c_str());
    const std::string table = (link->GetMemoryIndexFolder() + "MgrTbl.dat").str();
    const std::string tags = (link->GetMemoryIndexFolder() + "MgrTag.dat").str();
    for (const bool withBook : {false, true}) {
        SCOPED_TRACE(withBook ? "a book among hidden set records" : "only hidden set records");
        TestRecordTexts texts;
        texts.path = "/DATA/EBOOK/KOVA/DIC/S1234567/S1234567.SID";
        tag_MgrContentsTbl* chain = MakeTestRecord(texts, 1);
        chain->flags = CONTENTS_HIDDEN_SET;
        chain->next = MakeTestRecord(texts, 2);
        chain->next->flags = CONTENTS_HIDDEN_SET;
        if (withBook)
            chain->next->next = MakeTestRecord(TestRecordTexts(), 3);
        ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, CMgrTblFile(table.c_str()).WriteTblFile(chain));
        FreeRecordList(chain);

        CBookShelf shelf(new CFolioStorage(link, FOLIO_TARGET_MEMORY));
        EXPECT_EQ(withBook ? std::vector<std::string>{"NEKO0001.kvf"} : std::vector<std::string>(), RecordNames(shelf));
        EXPECT_EQ(0, shelf.GetHiddenRecords().GetCount());
        EXPECT_EQ(withBook ? 1 : 0, shelf.CountVisibleBooks());
        EXPECT_FALSE(fs::exists(table));
        EXPECT_FALSE(fs::exists(tags));
        // Nothing is ever written back.
        EXPECT_EQ(SHELF_OK, shelf.SaveBookTable());
        EXPECT_EQ(SHELF_OK, shelf.SaveCategoryTable());
        EXPECT_FALSE(fs::exists(table));
        EXPECT_FALSE(fs::exists(tags));
    }
}

TEST(FolioStorage, DevicePathsResultsAndAnUnknownTarget)
{
    CFolioComm* link = CFolioComm::Instance(FolioLinkRoot().c_str());
    CFolioStorage memory(link, FOLIO_TARGET_MEMORY);
    CFolioStorage card(link, FOLIO_TARGET_CARD);
    CFolioStorage other(link, 2);
    const struct {
        std::string path;
        BYTE flags;
        const char* inMemory;
        const char* onCard;
    } cases[] = {
        {"/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvf", CONTENTS_BOOK, "/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvf",
         "/EBOOK/KOVA/BOOK/NEKO0001.kvf"},
        {"a:/EBOOK/KOVA/BOOK/NEKO0001.KVX", CONTENTS_BOOK_PROTECTED, "/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvx",
         "/EBOOK/KOVA/BOOK/NEKO0001.kvx"},
        {"/DATA/EBOOK/KOVA/DIC/KOJIEN.fpd", CONTENTS_DICTIONARY, "/DATA/EBOOK/KOVA/DIC/KOJIEN.FPD",
         "/EBOOK/KOVA/DIC/KOJIEN.FPD"},
        {"/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", CONTENTS_SET_MEMBER,
         "/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", "/EBOOK/KOVA/DIC/S1234567/C7654321.FPD"},
        {"/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", CONTENTS_SET, "/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD",
         "/EBOOK/KOVA/DIC/S1234567/C7654321.FPD"},
        {"/DATA/EBOOK/KOVA/DIC/C7654321.FPD", CONTENTS_SET_MEMBER, "", ""}, // no set folder
        {"/DATA/EBOOK/KOVA/BOOK/ODD00001.kvf", 0, "/DATA/EBOOK/KOVA/BOOK/ODD00001.KVF",
         "/EBOOK/KOVA/BOOK/ODD00001.KVF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SRecord r(c.path, c.flags);
        EXPECT_EQ(CString(c.inMemory), memory.GetDevicePath(r.record));
        EXPECT_EQ(CString(c.onCard), card.GetDevicePath(r.record));
        EXPECT_EQ(CString(), other.GetDevicePath(r.record));
    }

    SRecord book("/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvf", CONTENTS_BOOK | CONTENTS_ON_CARD);
    tag_MgrContentsTbl* onCard = card.CloneRecord(book.record);
    tag_MgrContentsTbl* inMemory = memory.CloneRecord(book.record);
    ASSERT_NE(nullptr, onCard);
    ASSERT_NE(nullptr, inMemory);
    EXPECT_EQ(CONTENTS_BOOK | CONTENTS_ON_CARD, onCard->flags);
    EXPECT_STREQ("/EBOOK/KOVA/BOOK/NEKO0001.kvf", onCard->path);
    EXPECT_EQ(CONTENTS_BOOK, inMemory->flags);
    EXPECT_EQ(nullptr, other.CloneRecord(book.record));
    FreeRecordList(onCard);
    FreeRecordList(inMemory);

    // Another target fails every transfer with 3 and is not writable.
    TestFolder pc;
    CPCHDDStorage pcStorage(pc.Path().c_str());
    int go = 1;
    EXPECT_EQ(STORAGE_FAILED, other.DeleteBook(book.record));
    EXPECT_EQ(STORAGE_FAILED, other.ImportBook(&go, &pcStorage, book.record, 0));
    EXPECT_EQ(STORAGE_FAILED, other.FetchFromDevice(&go, &pcStorage, book.record, 0));
    EXPECT_EQ(STORAGE_FAILED, other.GetWriteState());
    EXPECT_EQ(STORAGE_OK, memory.GetWriteState());
    // Only a PC-side storage can be the source of a send.
    EXPECT_EQ(STORAGE_FAILED, memory.ImportBook(&go, &card, book.record, 0));

    const std::pair<int, int> results[] = {{DEVICE_RESULT_OK, STORAGE_OK},
                                           {DEVICE_RESULT_NO_SPACE, STORAGE_NO_SPACE},
                                           {DEVICE_RESULT_LINK_FAILED, STORAGE_LINK_FAILED},
                                           {DEVICE_RESULT_FAILED, STORAGE_FAILED},
                                           {DEVICE_RESULT_CANCELLED, STORAGE_CANCELLED},
                                           {DEVICE_RESULT_CARD_MISSING, STORAGE_DEVICE_CARD_MISSING},
                                           {DEVICE_RESULT_ACCESS_DENIED, STORAGE_ACCESS_DENIED},
                                           {DEVICE_RESULT_BUILT_IN, STORAGE_DICTIONARY_BUILT_IN},
                                           {5, STORAGE_FAILED},
                                           {-1, STORAGE_FAILED}};
    for (const auto& [device, storage] : results)
        EXPECT_EQ(storage, CFolioStorage::MapDeviceResult(device)) << device;
}

namespace {

// The shelf manager over a PC data root of the test's own and a kvfdevice.
class DeviceShelves : public testing::Test {
protected:
    DeviceShelves() { link = CFolioComm::Instance(FolioLinkRoot().c_str()); }
    void TearDown() override
    {
        manager.reset();
        link->DisconnectDevice();
    }
    // Starts the device and the manager; false when the device does not start.
    bool Start(const std::vector<std::string>& options)
    {
        link->DisconnectDevice();
        if (!device.Start(options))
            return false;
        manager = std::make_unique<CBookShelfManager>(pc.Path().c_str(), nullptr, 0);
        return true;
    }
    std::string PcBookFolder() const { return pc.File("DATA/EBOOK/KOVA/BOOK") + "/"; }
    void WritePcBook(const std::string& id, size_t thumbnailBytes)
    {
        fs::create_directories(PcBookFolder());
        WriteTestBook(PcBookFolder() + id + ".kvf", id, thumbnailBytes);
    }
    CBookShelf* Shelf(int index) { return manager->GetShelf(index); }
    int Copy(CBookShelf* to, CBookShelf* from, const std::string& id)
    {
        tag_MgrContentsTbl* record = Find(*from, id);
        EXPECT_NE(nullptr, record) << id;
        return record ? to->AddBookFromShelf(&go, from, record, 0) : -1;
    }
    // The device pulled out and plugged in again: its shelves made anew from its index.
    void Reconnect()
    {
        ASSERT_EQ("ok", device.Control("plug"));
        device.WaitIdle();
        manager->OnDeviceChange(1);
        manager->OnDeviceChange(0);
        ASSERT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    }
    void ExpectNothingPartial()
    {
        // What the device does when a session ends is done first.
        device.WaitIdle();
        for (const std::string& root : {pc.Path(), device.MemoryRoot(), device.CardRoot()}) {
            for (const std::string& name : ListFiles(root)) {
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
                EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            }
        }
    }

    CFolioComm* link = nullptr;
    TestFolder pc;
    CDeviceProcess device;
    std::unique_ptr<CBookShelfManager> manager;
    int go = 1;
};

} // namespace

TEST_F(DeviceShelves, BuiltInDictionaryIsRefusedInMemoryAndUnknownOnTheCard)
{
    ASSERT_TRUE(Start({"--builtin", "KOJIEN.FPD"}));
    SRecord builtIn("/DATA/EBOOK/KOVA/DIC/KOJIEN.FPD", CONTENTS_DICTIONARY);
    EXPECT_EQ(STORAGE_DICTIONARY_BUILT_IN, Shelf(SHELF_DEVICE_MEMORY)->GetStorage()->DeleteBook(builtIn.record));
    EXPECT_EQ(STORAGE_FAILED, Shelf(SHELF_DEVICE_CARD)->GetStorage()->DeleteBook(builtIn.record));
    EXPECT_EQ("ok KOJIEN.FPD", device.Control("index memory"));
}

TEST_F(DeviceShelves, ABookTooLargeForTheMemoryGoesToAWritableCardOnly)
{
    const struct {
        const char* cardState;
        int result;
    } cases[] = {{"present", SHELF_OK}, {"protected", SHELF_NO_SPACE}, {"absent", SHELF_NO_SPACE}};
    WritePcBook("BIG00001", 40000);
    WritePcBook("SMALL001", 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardState);
        manager.reset();
        device.Stop();
        fs::remove_all(device.MemoryRoot());
        fs::remove_all(device.CardRoot());
        ASSERT_TRUE(Start({"--memory-capacity", "30000", "--card-state", c.cardState}));
        CBookShelf* smart = Shelf(SHELF_SMART);
        EXPECT_EQ(SHELF_OK, smart->GetShelfStatus());
        EXPECT_EQ(Shelf(SHELF_DEVICE_MEMORY)->GetStorage(), smart->GetStorage());

        EXPECT_EQ(SHELF_OK, Copy(smart, Shelf(SHELF_PC_DISK), "SMALL001"));
        EXPECT_EQ(c.result, Copy(smart, Shelf(SHELF_PC_DISK), "BIG00001"));
        EXPECT_EQ(std::vector<std::string>{"SMALL001.kvf"}, BookFiles(device.MemoryBooks()));
        EXPECT_EQ(std::vector<std::string>{"SMALL001.kvf"}, RecordNames(*Shelf(SHELF_DEVICE_MEMORY)));
        if (c.result == SHELF_OK) {
            EXPECT_EQ(ReadFileBytes(PcBookFolder() + "BIG00001.kvf"),
                      ReadFileBytes(device.CardBooks() + "BIG00001.kvf"));
            const tag_MgrContentsTbl* onCard = Find(*Shelf(SHELF_DEVICE_CARD), "BIG00001");
            ASSERT_NE(nullptr, onCard);
            EXPECT_EQ(CONTENTS_BOOK | CONTENTS_ON_CARD, onCard->flags);
            EXPECT_STREQ("/EBOOK/KOVA/BOOK/BIG00001.kvf", onCard->path);
        } else {
            EXPECT_TRUE(BookFiles(device.CardBooks()).empty());
        }
    }
}

TEST_F(DeviceShelves, NoForAllInTheMemoryAttemptHoldsForTheCard)
{
    WritePcBook("BIG00001", 40000);
    WritePcBook("SMALL001", 64);
    ASSERT_TRUE(Start({"--memory-capacity", "30000"}));
    CBookShelf* smart = Shelf(SHELF_SMART);
    ASSERT_EQ(SHELF_OK, Copy(smart, Shelf(SHELF_PC_DISK), "SMALL001"));
    ASSERT_EQ(SHELF_OK, Copy(smart, Shelf(SHELF_PC_DISK), "BIG00001"));

    ScriptedPrompt prompt;
    prompt.script = {{PROMPT_DO_NOT_OVERWRITE, TRUE}};
    Shelf(SHELF_DEVICE_MEMORY)->SetOverwritePrompt(&prompt);
    Shelf(SHELF_DEVICE_CARD)->SetOverwritePrompt(&prompt);
    smart->ResetApplyToAll();
    EXPECT_EQ(SHELF_SKIPPED, Copy(smart, Shelf(SHELF_PC_DISK), "SMALL001"));
    // The big book is not in the memory, does not fit there, and is skipped on the card unasked.
    EXPECT_EQ(SHELF_SKIPPED, Copy(smart, Shelf(SHELF_PC_DISK), "BIG00001"));
    EXPECT_EQ(1, prompt.asked);
    EXPECT_EQ(APPLY_SKIP_ALL, Shelf(SHELF_DEVICE_CARD)->GetApplyToAll());

    // A new operation asks again, on each shelf.
    smart->ResetApplyToAll();
    EXPECT_EQ(APPLY_ASK, Shelf(SHELF_DEVICE_MEMORY)->GetApplyToAll());
    EXPECT_EQ(APPLY_ASK, Shelf(SHELF_DEVICE_CARD)->GetApplyToAll());
    prompt.script = {{PROMPT_OVERWRITE, TRUE}};
    EXPECT_EQ(SHELF_OK, Copy(smart, Shelf(SHELF_PC_DISK), "SMALL001"));
    EXPECT_EQ(SHELF_OK, Copy(smart, Shelf(SHELF_PC_DISK), "BIG00001"));
    EXPECT_EQ(2, prompt.asked);
    EXPECT_EQ(std::vector<std::string>{"BIG00001.kvf"}, RecordNames(*Shelf(SHELF_DEVICE_CARD)));
    Shelf(SHELF_DEVICE_MEMORY)->SetOverwritePrompt(nullptr);
    Shelf(SHELF_DEVICE_CARD)->SetOverwritePrompt(nullptr);
}

TEST_F(DeviceShelves, AFailedSetFetchRemovesOnlyTheSetFolderItMade)
{
    ASSERT_TRUE(Start({}));
    auto* pcStorage = static_cast<CPCHDDStorage*>(Shelf(SHELF_PC_DISK)->GetStorage());
    auto* memory = static_cast<CFolioStorage*>(Shelf(SHELF_DEVICE_MEMORY)->GetStorage());
    const std::string dic = pcStorage->GetDictionaryFolder().str();
    fs::create_directories(dic);
    const std::vector<std::string> pcBefore = ListFiles(pc.Path());

    // Not on the device: a new set's folder goes again.
    SRecord member("/DATA/EBOOK/KOVA/DIC/S2345678/C7654321.FPD", CONTENTS_SET_MEMBER);
    SetContentIdFolder(member.record, "2345678");
    EXPECT_EQ(STORAGE_FAILED, memory->FetchFromDevice(&go, pcStorage, member.record, 1));
    EXPECT_FALSE(fs::exists(dic + "S2345678"));

    // A folder that was there stays with what it holds.
    WriteWholeFile(dic + "S2345678/S2345678.SID", "the set's index");
    WriteWholeFile(dic + "S2345678/C1111111.FPD", "another member");
    EXPECT_EQ(STORAGE_FAILED, memory->FetchFromDevice(&go, pcStorage, member.record, 1));
    EXPECT_EQ("another member", ReadFileBytes(dic + "S2345678/C1111111.FPD"));
    EXPECT_EQ("the set's index", ReadFileBytes(dic + "S2345678/S2345678.SID"));

    // A content ID that names another folder than the record's path, or no safe folder at all,
    // asks the device nothing and touches no folder.
    device.TakePcPackets();
    SetContentIdFolder(member.record, "1111111");
    EXPECT_EQ(STORAGE_FAILED, memory->FetchFromDevice(&go, pcStorage, member.record, 1));
    SetContentIdFolder(member.record, "23/../8");
    EXPECT_EQ(STORAGE_FAILED, memory->FetchFromDevice(&go, pcStorage, member.record, 1));
    EXPECT_EQ(std::vector<std::string>(), device.TakePcPackets());
    EXPECT_TRUE(fs::exists(dic + "S2345678/C1111111.FPD"));
    EXPECT_TRUE(fs::is_directory(dic));
}

// A book sent to the device memory and one fetched from it through the shelves, the device
// pulled out at every packet and every bulk chunk in turn: once plugged in again, every shelf
// loads as its folders stand, the PC's books are whole, and nothing partial is left anywhere.
TEST_F(DeviceShelves, PulledOutAtEveryPacketTheShelvesStayConsistent)
{
    WritePcBook("SEND0001", 9000);
    WritePcBook("FTCH0001", 9000);
    ASSERT_TRUE(Start({}));
    const std::string sendBytes = ReadFileBytes(PcBookFolder() + "SEND0001.kvf");
    const std::string fetchBytes = ReadFileBytes(PcBookFolder() + "FTCH0001.kvf");
    // The book to fetch lies on the device only.
    ASSERT_EQ(SHELF_OK, Copy(Shelf(SHELF_DEVICE_MEMORY), Shelf(SHELF_PC_DISK), "FTCH0001"));
    tag_MgrContentsTbl* pcCopy = Find(*Shelf(SHELF_PC_DISK), "FTCH0001");
    ASSERT_EQ(SHELF_OK, Shelf(SHELF_PC_DISK)->DeleteBook(pcCopy));
    FreeRecordList(pcCopy);
    ASSERT_EQ(SHELF_OK, Shelf(SHELF_PC_DISK)->SaveBookTable());

    auto expectConsistent = [&] {
        ExpectNothingPartial();
        EXPECT_EQ(sendBytes, ReadFileBytes(PcBookFolder() + "SEND0001.kvf"));
        // The PC shelf as saved and as its folder holds it.
        ASSERT_EQ(SHELF_OK, Shelf(SHELF_PC_DISK)->SaveBookTable());
        CBookShelf pcAgain(new CPCHDDStorage(pc.Path().c_str()));
        EXPECT_EQ(RecordNames(*Shelf(SHELF_PC_DISK)), RecordNames(pcAgain));
        EXPECT_EQ(BookFiles(PcBookFolder()), RecordNames(pcAgain));
        for (const tag_MgrContentsTbl* r = pcAgain.GetRecords(); r; r = r->next)
            EXPECT_TRUE(pcAgain.GetStorage()->VerifyEntry(r)) << IdOf(r);
        if (fs::exists(PcBookFolder() + "FTCH0001.kvf")) {
            EXPECT_EQ(fetchBytes, ReadFileBytes(PcBookFolder() + "FTCH0001.kvf"));
        }
        Reconnect();
        EXPECT_EQ(BookFiles(device.MemoryBooks()), RecordNames(*Shelf(SHELF_DEVICE_MEMORY)));
        EXPECT_EQ(BookFiles(device.CardBooks()), RecordNames(*Shelf(SHELF_DEVICE_CARD)));
        EXPECT_EQ(fetchBytes, ReadFileBytes(device.MemoryBooks() + "FTCH0001.kvf"));
    };
    // Takes the book out again where the transfer put it, so that the next round starts alike.
    auto undo = [&](CBookShelf* shelf, const std::string& id) {
        if (tag_MgrContentsTbl* r = Find(*shelf, id)) {
            ASSERT_EQ(SHELF_OK, shelf->DeleteBook(r));
            FreeRecordList(r);
            shelf->SaveBookTable();
        }
    };
    const struct {
        const char* name;
        int to;
        int from;
        const char* id;
    } transfers[] = {{"send", SHELF_DEVICE_MEMORY, SHELF_PC_DISK, "SEND0001"},
                     {"fetch", SHELF_PC_DISK, SHELF_DEVICE_MEMORY, "FTCH0001"}};
    for (const auto& transfer : transfers) {
        for (const char* counter : {"packet", "chunk"}) {
            for (int n = 1; n < 60; ++n) {
                SCOPED_TRACE(std::string(transfer.name) + ", pulled out at " + counter + " " + std::to_string(n));
                ASSERT_EQ("ok", device.Control("fault pull " + std::string(counter) + " " + std::to_string(n)));
                const int result = Copy(Shelf(transfer.to), Shelf(transfer.from), transfer.id);
                const bool pulled = device.Control("fault") != "ok pending";
                if (!pulled) {
                    ASSERT_EQ("ok", device.Control("fault clear"));
                    EXPECT_EQ(SHELF_OK, result);
                } else {
                    EXPECT_EQ(SHELF_LINK_LOST, result);
                    EXPECT_EQ(nullptr, Find(*Shelf(transfer.to), transfer.id));
                }
                expectConsistent();
                if (HasFatalFailure())
                    return;
                undo(Shelf(transfer.to), transfer.id);
                if (!pulled)
                    break;
            }
        }
    }
}

TEST_F(DeviceShelves, TheDevicesCardTakenOutMidSendLosesNothing)
{
    WritePcBook("SEND0001", 9000);
    ASSERT_TRUE(Start({}));
    const std::string sendBytes = ReadFileBytes(PcBookFolder() + "SEND0001.kvf");
    ASSERT_EQ("ok", device.Control("fault removed chunk 2"));
    EXPECT_EQ(SHELF_DEVICE_CARD_REMOVED, Copy(Shelf(SHELF_DEVICE_CARD), Shelf(SHELF_PC_DISK), "SEND0001"));
    EXPECT_EQ(DEVICE_LINK_NO_CARD, CFolioComm::GetDeviceLinkState());
    manager->DropDeviceCardShelf();
    EXPECT_EQ(nullptr, Shelf(SHELF_DEVICE_CARD));
    EXPECT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    ExpectNothingPartial();
    EXPECT_EQ(sendBytes, ReadFileBytes(PcBookFolder() + "SEND0001.kvf"));

    ASSERT_EQ("ok", device.Control("card present"));
    Reconnect();
    ASSERT_NE(nullptr, Shelf(SHELF_DEVICE_CARD));
    EXPECT_TRUE(BookFiles(device.CardBooks()).empty());
    EXPECT_EQ(std::vector<std::string>(), RecordNames(*Shelf(SHELF_DEVICE_CARD)));
    EXPECT_EQ(SHELF_OK, Copy(Shelf(SHELF_DEVICE_CARD), Shelf(SHELF_PC_DISK), "SEND0001"));
    EXPECT_EQ(sendBytes, ReadFileBytes(device.CardBooks() + "SEND0001.kvf"));
}

// A fetch over the PC's older copy of the same book: the device's memo file is the one the PC
// keeps, and the shelf holds the book once.
TEST_F(DeviceShelves, AFetchOverThePcsCopyKeepsTheDevicesMemoFile)
{
    WritePcBook("MEMO0001", 64);
    const std::string pcMemo = pc.File("DATA/READER/BOOK/KVF/MEMO0001.ant");
    WriteWholeFile(pcMemo, "the PC's memo");
    ASSERT_TRUE(Start({}));
    ASSERT_EQ(SHELF_OK, Copy(Shelf(SHELF_DEVICE_MEMORY), Shelf(SHELF_PC_DISK), "MEMO0001"));
    const std::string deviceMemo = device.MemoryRoot() + "/DATA/READER/BOOK/KVF/MEMO0001.ant";
    ASSERT_EQ("the PC's memo", ReadFileBytes(deviceMemo));
    WriteWholeFile(deviceMemo, "the device's memo");
    Reconnect();

    Shelf(SHELF_PC_DISK)->SetApplyToAll(APPLY_OVERWRITE_ALL);
    ASSERT_EQ(SHELF_OK, Copy(Shelf(SHELF_PC_DISK), Shelf(SHELF_DEVICE_MEMORY), "MEMO0001"));
    EXPECT_EQ("the device's memo", ReadFileBytes(pcMemo));
    EXPECT_EQ(std::vector<std::string>{"MEMO0001.kvf"}, RecordNames(*Shelf(SHELF_PC_DISK)));
    EXPECT_EQ(ReadFileBytes(device.MemoryBooks() + "MEMO0001.kvf"), ReadFileBytes(PcBookFolder() + "MEMO0001.kvf"));
    ExpectNothingPartial();
}

// A member of a dictionary set sent to the device with the set's index file, and fetched back
// into a PC shelf that has no such set: the set folder arrives whole and brings its set record;
// after a reconnect the device's own index names the member's set, and it is fetched again.
TEST_F(DeviceShelves, ASetMemberGoesToTheDeviceAndComesBackWithItsSet)
{
    const std::string dic = pc.File("DATA/EBOOK/KOVA/DIC") + "/";
    const std::string setFolder = dic + SetFolderName("SET0001");
    fs::create_directories(setFolder);
    const std::vector<TestMember> members = {{4, "MEM0001"}, {1, "MEM0002"}};
    WriteDicFile(setFolder + "/" + SidFileName("SET0001"), DicTestFolder::IndexOf("SET0001", members, true).Build());
    for (const TestMember& member : members) {
        FpdFileSpec file;
        file.entry = MemberEntry(member.type, "SET0001", member.name);
        WriteDicFile(setFolder + "/" + FpdFileName(member.name), file.Build());
    }
    ASSERT_TRUE(Start({}));
    CBookShelf* pcShelf = Shelf(SHELF_PC_DISK);
    tag_MgrContentsTbl* member = nullptr;
    for (tag_MgrContentsTbl* r = pcShelf->GetRecords(); r && !member; r = r->next)
        if (r->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER))
            member = r;
    ASSERT_NE(nullptr, member);
    const std::string memberName = CEBookStorage::GetRecordFileName(member).str();
    const std::string memberBytes = ReadFileBytes(setFolder + "/" + memberName);
    const std::string indexBytes = ReadFileBytes(setFolder + "/" + SidFileName("SET0001"));

    CBookShelf* memory = Shelf(SHELF_DEVICE_MEMORY);
    ASSERT_EQ(SHELF_OK, memory->AddBookFromShelf(&go, pcShelf, member, 0));
    const std::string onDevice = device.MemoryDictionaries() + SetFolderName("SET0001") + "/";
    EXPECT_EQ(memberBytes, ReadFileBytes(onDevice + memberName));
    EXPECT_EQ(indexBytes, ReadFileBytes(onDevice + SidFileName("SET0001")));

    // Fetched into another PC shelf, which has no such set yet.
    TestFolder otherPc;
    CBookShelf fresh(new CPCHDDStorage(otherPc.Path().c_str()));
    tag_MgrContentsTbl* sent = memory->GetRecords();
    ASSERT_NE(nullptr, sent);
    ASSERT_EQ(SHELF_OK, fresh.AddBookFromShelf(&go, memory, sent, 0));
    const std::string arrived = otherPc.File("DATA/EBOOK/KOVA/DIC/" + SetFolderName("SET0001")) + "/";
    EXPECT_EQ(memberBytes, ReadFileBytes(arrived + memberName));
    EXPECT_EQ(indexBytes, ReadFileBytes(arrived + SidFileName("SET0001")));
    EXPECT_EQ(1, fresh.GetHiddenRecords().GetCount());
    EXPECT_EQ(1, fresh.CountVisibleBooks());
    for (const tag_MgrContentsTbl* r = fresh.GetRecords(); r; r = r->next)
        EXPECT_TRUE(fresh.GetStorage()->VerifyEntry(r));
    ExpectNothingPartial();

    // After a reconnect the member's record comes from the device's own index, and it still
    // names its set: it is fetched again, into a third PC shelf.
    Reconnect();
    memory = Shelf(SHELF_DEVICE_MEMORY);
    tag_MgrContentsTbl* listed = memory->GetRecords();
    ASSERT_NE(nullptr, listed);
    EXPECT_EQ(nullptr, listed->next);
    EXPECT_EQ(0, std::memcmp(listed->contentId, member->contentId, kMgrContentIdBytes));
    EXPECT_EQ(0, std::memcmp(listed->bookId, member->bookId, sizeof member->bookId));
    EXPECT_EQ(member->flags, listed->flags);
    EXPECT_EQ(std::u16string(member->title, member->titleLength / 2),
              std::u16string(listed->title, listed->titleLength / 2));
    TestFolder thirdPc;
    CBookShelf third(new CPCHDDStorage(thirdPc.Path().c_str()));
    ASSERT_EQ(SHELF_OK, third.AddBookFromShelf(&go, memory, listed, 0));
    const std::string again = thirdPc.File("DATA/EBOOK/KOVA/DIC/" + SetFolderName("SET0001")) + "/";
    EXPECT_EQ(memberBytes, ReadFileBytes(again + memberName));
    EXPECT_EQ(indexBytes, ReadFileBytes(again + SidFileName("SET0001")));
    EXPECT_EQ(1, third.CountVisibleBooks());
    for (const tag_MgrContentsTbl* r = third.GetRecords(); r; r = r->next)
        EXPECT_TRUE(third.GetStorage()->VerifyEntry(r));
    ExpectNothingPartial();
}
