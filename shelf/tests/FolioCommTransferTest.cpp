// The device link's transactions against kvfdevice with a PC disk storage of the test's own:
// books and set members sent, fetched and deleted, the requests byte for byte, names too long
// for their packet, free space, a cancelled transfer, a card taken out, built-in dictionaries,
// and the device pulled out at every packet and bulk chunk.
#include "shelf/FolioComm.h"

#include "device/DevCtl.h"
#include "device/DevicePackets.h"
#include "shelf/MgrTblFile.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string Bytes(size_t count, char seed)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(seed + i * 13 + i / 253);
    return bytes;
}

// A record of the given device path and flags; freed with the test.
struct SRecord {
    SRecord(const std::string& path, BYTE flags, const char* setDigits = "2345678")
    {
        TestRecordTexts texts;
        texts.path = path;
        record = MakeTestRecord(texts);
        record->flags = flags;
        record->date = 20261219;
        record->categoryId = 3;
        // Content ID bytes 4, 5, 6, 9, 10, 11 and 12 name the set folder.
        const int picked[] = {4, 5, 6, 9, 10, 11, 12};
        for (int i = 0; i < 7; ++i)
            record->contentId[picked[i]] = static_cast<BYTE>(setDigits[i]);
    }
    ~SRecord() { FreeRecordList(record); }
    tag_MgrContentsTbl* record;
};

class FolioCommTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = CFolioComm::Instance(FolioLinkRoot().c_str());
        link->DisconnectDevice();
        ASSERT_TRUE(device.Start({"--builtin", "KOJIEN.FPD", "--memory-capacity", "1000000"}));
        ASSERT_EQ(link->ConnectDevice(), DEVICE_LINK_CARD);
        device.TakePcPackets();
    }
    void TearDown() override { link->DisconnectDevice(); }

    // No temporary file of a transfer is left on the PC or the device.
    void ExpectNothingPartial()
    {
        for (const std::string& root : {pc.Path(), device.MemoryRoot(), device.CardRoot()}) {
            for (const std::string& name : ListFiles(root)) {
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
                EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            }
        }
    }
    void Reconnect()
    {
        ASSERT_EQ(device.Control("plug"), "ok");
        link->DisconnectDevice();
        ASSERT_EQ(link->ConnectDevice(), DEVICE_LINK_CARD);
    }

    CDeviceProcess device;
    TestFolder pc;
    CPCHDDStorage storage{pc.Path().c_str()};
    CFolioComm* link = nullptr;
    int go = 1;
};

TEST_F(FolioCommTransferTest, BookAndMemoGoToTheDeviceComeBackAndAreDeleted)
{
    SRecord book("/DATA/EBOOK/KOVA/BOOK/B0001.kvf", CONTENTS_BOOK);
    const std::string bookPath = storage.GetBookPath(book.record).str();
    const std::string memoPath = storage.GetAnnotationPath(book.record).str();
    WriteWholeFile(bookPath, Bytes(3 * 4096 + 7, 'a'));
    WriteWholeFile(memoPath, "memo");
    ASSERT_EQ(link->SendBookToDevice(kTargetMemory, &go, &storage, book.record), DEVICE_RESULT_OK);
    EXPECT_EQ(ReadFileBytes(device.MemoryBooks() + "B0001.kvf"), Bytes(3 * 4096 + 7, 'a'));
    // The request and the first file header, byte for byte: target 0, two files of 12295 + 4
    // bytes, the record's date and category.
    std::vector<std::string> packets = device.TakePcPackets();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[0], "14001400000002000b3000006329350103000000");
    EXPECT_EQ(packets[1], "630012000730000042303030312e6b766600");

    fs::remove(bookPath);
    WriteWholeFile(memoPath, "older memo");
    ASSERT_EQ(link->FetchDeviceBook(kTargetMemory, &go, &storage, book.record), DEVICE_RESULT_OK);
    EXPECT_EQ(ReadFileBytes(bookPath), Bytes(3 * 4096 + 7, 'a'));
    EXPECT_EQ(ReadFileBytes(memoPath), "memo");

    ASSERT_EQ(link->DeleteDeviceBook(kTargetMemory, book.record), DEVICE_RESULT_OK);
    EXPECT_EQ(device.Control("index memory"), "ok KOJIEN.FPD");
    EXPECT_EQ(link->FetchDeviceBook(kTargetMemory, &go, &storage, book.record), DEVICE_RESULT_FAILED);
    ExpectNothingPartial();
}

TEST_F(FolioCommTransferTest, NamesTooLongForTheirPacketAndSendsBeyondTheFreeSpaceSendNothing)
{
    SRecord longest("/DATA/EBOOK/KOVA/BOOK/" + std::string(507, 'n') + ".kvf", CONTENTS_BOOK);
    EXPECT_EQ(link->FetchDeviceBook(kTargetMemory, &go, &storage, longest.record), DEVICE_RESULT_FAILED);
    std::vector<std::string> packets = device.TakePcPackets();
    ASSERT_EQ(packets.size(), 1u) << "a name of 511 characters is asked for";
    EXPECT_EQ(packets[0].substr(0, 8), "1e000802");

    SRecord tooLong("/DATA/EBOOK/KOVA/BOOK/" + std::string(508, 'n') + ".kvf", CONTENTS_BOOK);
    EXPECT_EQ(link->FetchDeviceBook(kTargetMemory, &go, &storage, tooLong.record), DEVICE_RESULT_FAILED);
    EXPECT_EQ(link->DeleteDeviceBook(kTargetMemory, tooLong.record), DEVICE_RESULT_FAILED);
    EXPECT_EQ(device.TakePcPackets(), std::vector<std::string>());
    device.WaitIdle();

    SRecord big("/DATA/EBOOK/KOVA/BOOK/BIG.kvf", CONTENTS_BOOK);
    WriteWholeFile(storage.GetBookPath(big.record).str(), Bytes(1000001, 'b'));
    EXPECT_EQ(link->SendBookToDevice(kTargetMemory, &go, &storage, big.record), DEVICE_RESULT_NO_SPACE);
    EXPECT_EQ(device.TakePcPackets(), std::vector<std::string>());

    // A set folder of unsafe content ID bytes: nothing is sent.
    SRecord unsafe("/DATA/EBOOK/KOVA/DIC/S2345678/C7654321.FPD", CONTENTS_SET_MEMBER, "23/../8");
    EXPECT_EQ(link->FetchDeviceSetMember(kTargetMemory, &go, &storage, unsafe.record, TRUE), DEVICE_RESULT_FAILED);
    EXPECT_EQ(link->DeleteDeviceSetMember(kTargetMemory, unsafe.record), DEVICE_RESULT_FAILED);
    EXPECT_EQ(device.TakePcPackets(), std::vector<std::string>());
}

TEST_F(FolioCommTransferTest, CancelMissingCardBuiltInsAndARequestThatCannotGo)
{
    SRecord book("/DATA/EBOOK/KOVA/BOOK/B0002.kvf", CONTENTS_BOOK);
    WriteWholeFile(storage.GetBookPath(book.record).str(), Bytes(9000, 'c'));
    int stop = 0;
    EXPECT_EQ(link->SendBookToDevice(kTargetMemory, &stop, &storage, book.record), DEVICE_RESULT_CANCELLED);
    // The stop went as status 1, and the device's answer was read.
    std::vector<std::string> packets = device.TakePcPackets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back(), "32001000010000000000000000000000");
    ASSERT_EQ(link->SendBookToDevice(kTargetMemory, &go, &storage, book.record), DEVICE_RESULT_OK);
    WriteWholeFile(storage.GetBookPath(book.record).str(), "older");
    EXPECT_EQ(link->FetchDeviceBook(kTargetMemory, &stop, &storage, book.record), DEVICE_RESULT_CANCELLED);
    EXPECT_EQ(ReadFileBytes(storage.GetBookPath(book.record).str()), "older");

    SRecord builtIn("/DATA/EBOOK/KOVA/DIC/KOJIEN.FPD", CONTENTS_DICTIONARY);
    EXPECT_EQ(link->DeleteDeviceBook(kTargetMemory, builtIn.record), DEVICE_RESULT_BUILT_IN);

    for (const char* command : {"20", "30", "40"}) {
        SCOPED_TRACE(command);
        Reconnect();
        ASSERT_EQ(device.Control(std::string("fault removed command ") + command), "ok");
        int result = command[0] == '2'   ? link->SendBookToDevice(kTargetCard, &go, &storage, book.record)
                     : command[0] == '3' ? link->FetchDeviceBook(kTargetCard, &go, &storage, book.record)
                                         : link->DeleteDeviceBook(kTargetCard, book.record);
        EXPECT_EQ(result, DEVICE_RESULT_CARD_MISSING);
        EXPECT_EQ(CFolioComm::GetDeviceLinkState(), DEVICE_LINK_NO_CARD);
        ASSERT_EQ(device.Control("card present"), "ok");
    }

    Reconnect();
    ASSERT_EQ(device.Control("fault pull packet 1"), "ok");
    EXPECT_EQ(link->DeleteDeviceBook(kTargetMemory, book.record), DEVICE_RESULT_LINK_FAILED);
    EXPECT_EQ(link->DeleteDeviceBook(kTargetMemory, book.record), DEVICE_RESULT_LINK_FAILED) << "no device";
    ASSERT_EQ(device.Control("plug"), "ok");
    EXPECT_EQ(link->DeleteDeviceBook(kTargetMemory, book.record), DEVICE_RESULT_OK);
    ExpectNothingPartial();
}

TEST_F(FolioCommTransferTest, PulledOutAtEveryPacketAndChunkLeavesThePcAndTheDeviceWhole)
{
    SRecord book("/DATA/EBOOK/KOVA/BOOK/B0003.kvf", CONTENTS_BOOK);
    SRecord member("/DATA/EBOOK/KOVA/DIC/S2345678/C7654321.FPD", CONTENTS_SET_MEMBER);
    const std::string bookPath = storage.GetBookPath(book.record).str();
    const std::string memberPath = storage.GetBookPath(member.record).str();
    const std::string book_bytes = Bytes(2 * 4096 + 9, 'p');
    const std::string setOnDevice = device.MemoryDictionaries() + "S2345678/";
    auto putBookOnDevice = [&] { WriteWholeFile(device.MemoryBooks() + "B0003.kvf", book_bytes); };
    auto putSetOnDevice = [&] {
        WriteWholeFile(setOnDevice + "S2345678.SID", Bytes(5000, 'i'));
        WriteWholeFile(setOnDevice + "C7654321.FPD", Bytes(4097, 'm'));
    };
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<int()> run;
        std::function<void()> expectUnchanged;
    } transactions[] = {
        {"book send", [&] { WriteWholeFile(bookPath, book_bytes); },
         [&] { return link->SendBookToDevice(kTargetMemory, &go, &storage, book.record); },
         [&] { EXPECT_EQ(ReadFileBytes(bookPath), book_bytes); }},
        {"book fetch",
         [&] {
             putBookOnDevice();
             WriteWholeFile(bookPath, "older copy");
         },
         [&] { return link->FetchDeviceBook(kTargetMemory, &go, &storage, book.record); },
         [&] { EXPECT_EQ(ReadFileBytes(bookPath), "older copy"); }},
        {"set member with its index",
         [&] {
             putSetOnDevice();
             fs::remove_all(storage.GetDictionaryFolder().str() + "S2345678");
         },
         [&] { return link->FetchDeviceSetMember(kTargetMemory, &go, &storage, member.record, TRUE); },
         [&] { EXPECT_FALSE(fs::exists(storage.GetDictionaryFolder().str() + "S2345678")); }},
        {"delete", [&] { putBookOnDevice(); }, [&] { return link->DeleteDeviceBook(kTargetMemory, book.record); },
         [] {}},
    };
    for (const auto& transaction : transactions) {
        for (const char* counter : {"packet", "chunk"}) {
            for (int n = 1; n < 60; ++n) {
                SCOPED_TRACE(std::string(transaction.name) + ", pulled out at " + counter + " " + std::to_string(n));
                ASSERT_EQ(device.Control("plug"), "ok");
                transaction.before();
                ASSERT_EQ(device.Control("fault pull " + std::string(counter) + " " + std::to_string(n)), "ok");
                int result = transaction.run();
                if (device.Control("fault") == "ok pending") {
                    EXPECT_EQ(result, DEVICE_RESULT_OK);
                    ASSERT_EQ(device.Control("fault clear"), "ok");
                    break;
                }
                EXPECT_NE(result, DEVICE_RESULT_OK);
                device.WaitIdle();
                ExpectNothingPartial();
                if (result != DEVICE_RESULT_OK)
                    transaction.expectUnchanged();
                // The lock is free: plugged in again, the same transaction goes through.
                ASSERT_EQ(device.Control("plug"), "ok");
                transaction.before();
                EXPECT_EQ(transaction.run(), DEVICE_RESULT_OK);
            }
        }
    }
    EXPECT_EQ(ReadFileBytes(memberPath), Bytes(4097, 'm'));
}

} // namespace
