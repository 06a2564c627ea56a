// The device packets byte for byte, the room their names have, and what a parser refuses.
#include "device/DevicePackets.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Two lower-case digits per byte with no separators, so the bytes 0x0A 0x00 read "0a00". The
// buffer of three characters holds the two digits and the zero snprintf ends them with.
std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string hex;
    char two[3];
    for (BYTE b : bytes) {
        std::snprintf(two, sizeof(two), "%02x", b);
        hex += two;
    }
    return hex;
}

// Lets the two builders that take a book name be called inside the table of cases, where a packet
// value is needed instead of an output argument. A refused build is recorded with EXPECT, since
// ASSERT can only be used in a function that returns void.
std::vector<BYTE> Built(BOOL (*build)(const SBookNameRequest&, std::vector<BYTE>*), const SBookNameRequest& request)
{
    std::vector<BYTE> packet;
    EXPECT_TRUE(build(request, &packet));
    return packet;
}

// The expected bytes show the common shape: a two-byte packet number, a two-byte length that
// counts the whole packet, then the fields, all low byte first. The index request "0a000400" is
// number 10 with length 4, so nothing follows its header.
TEST(DevicePacketsTest, RequestsAndAnswersAreTheirLayoutByteForByte)
{
    // Every byte of the numbers differs, so a swapped field or byte order shows up: 0x01020304
    // must come out as 04030201.
    SSendBookRequest send{1, 2, 0x01020304, 0x0A0B0C0D, 0x0123};
    // The expected length 0x26 is 38: header 4, number 4, three shorts 6, the names with their
    // zero bytes 9 and 13, and two zero bytes at the end.
    SSendSetMemberRequest member{0x00001000, 1, 1, 7, "S2345678", "C7654321.FPD"};
    SSetMemberRequest setFile{1, "S2345678", "S2345678.SID"};
    std::vector<BYTE> memberPacket, fetchSet, deleteSet, header;
    ASSERT_TRUE(BuildSendSetMemberRequest(member, &memberPacket));
    ASSERT_TRUE(BuildFetchSetMemberRequest(setFile, &fetchSet));
    ASSERT_TRUE(BuildDeleteSetMemberRequest(setFile, &deleteSet));
    ASSERT_TRUE(BuildFileHeader(SFileHeader{0x00002345, "a.kvf"}, &header));
    const struct {
        const char* name;
        std::vector<BYTE> packet;
        const char* hex;
    } cases[] = {
        {"set clock", BuildSetClockPacket({0x5F5E1000}), "010008000010 5e5f"},
        {"index request", BuildIndexRequest(), "0a000400"},
        {"index reply", BuildIndexReply({4, 1000, 2000, 1, 1}),
         "0b001800 0400 0000 e8030000 d0070000 0100 0000 0100 0000"},
        {"send book", BuildSendBookRequest(send), "14001400 0100 0200 04030201 0d0c0b0a 2301 0000"},
        {"send-book reply", BuildSendBookReply({-2}), "15000600 feff"},
        {"fetch book", Built(BuildFetchBookRequest, {1, "a.kvf"}), "1e000e00 0100 0000 612e6b766600"},
        {"fetch reply", BuildFetchReply({2, 0}), "1f000800 0200 0000"},
        {"delete book", Built(BuildDeleteBookRequest, {0, "a.kvf"}), "28000c00 0000 612e6b766600"},
        {"status", BuildStatusPacket({1, 0x10, 0x20}), "32001000 0100 0000 10000000 20000000"},
        {"send set member", memberPacket,
         "50002600 00100000 0100 0100 0700 533233343536373800 43373635343332312e46504400 0000"},
        {"fetch set member", fetchSet, "55001e00 0100 0000 533233343536373800 53323334353637382e53494400"},
        {"delete set member", deleteSet, "57001c00 0100 533233343536373800 53323334353637382e53494400"},
        {"file header", header, "63000e00 45230000 612e6b766600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // The spaces in the table only group the fields for the reader and are dropped before the
        // comparison.
        for (const char* p = c.hex; *p; ++p) {
            if (*p != ' ')
                expected.push_back(*p);
        }
        EXPECT_EQ(Hex(c.packet), expected);
    }
}

TEST(DevicePacketsTest, NamesTravelInCodePage932WithinTheRoomOfTheirPacket)
{
    std::vector<BYTE> packet;
    // "本.kvf": the kanji is two bytes of code page 932.
    ASSERT_TRUE(BuildFetchBookRequest({0, "\xE6\x9C\xAC.kvf"}, &packet));
    // Length 0x0f is 15: header 4, fields 4, two bytes for the kanji, four for ".kvf" and the
    // closing zero. Counted in UTF-8 the name would be one byte longer.
    EXPECT_EQ(Hex(packet), "1e000f0000000000967b2e6b766600");
    SBookNameRequest parsed;
    ASSERT_TRUE(ParseFetchBookRequest(packet.data(), packet.size(), &parsed));
    // Parsing turns the name back into UTF-8, so callers never see the code page of the packet.
    EXPECT_EQ(parsed.name, "\xE6\x9C\xAC.kvf");

    // A name and its zero byte may fill 512 bytes, so 511 characters pass and 512 do not.
    EXPECT_TRUE(BuildFetchBookRequest({0, std::string(511, 'n')}, &packet));
    // The 9 bytes beside the name are the header of 4, the fields of 4 and the closing zero.
    EXPECT_EQ(packet.size(), 511u + 9u);
    EXPECT_FALSE(BuildFetchBookRequest({0, std::string(512, 'n')}, &packet));
    EXPECT_TRUE(BuildDeleteBookRequest({0, std::string(511, 'n')}, &packet));
    EXPECT_FALSE(BuildDeleteBookRequest({0, std::string(512, 'n')}, &packet));
    // Here the folder name counts too: 9 bytes for it and 503 for the file name, zeros included,
    // make 512.
    EXPECT_TRUE(BuildSendSetMemberRequest({0, 0, 0, 0, "S2345678", std::string(502, 'n')}, &packet));
    EXPECT_FALSE(BuildSendSetMemberRequest({0, 0, 0, 0, "S2345678", std::string(503, 'n')}, &packet));
    // The same sum with more room: 9 and 1015 bytes make 1024.
    EXPECT_TRUE(BuildFetchSetMemberRequest({0, "S2345678", std::string(1014, 'n')}, &packet));
    EXPECT_FALSE(BuildFetchSetMemberRequest({0, "S2345678", std::string(1015, 'n')}, &packet));
    // A character code page 932 has not cannot be sent.
    EXPECT_FALSE(BuildFetchBookRequest({0, "\xF0\x9F\x98\x80.kvf"}, &packet));
}

TEST(DevicePacketsTest, ParsersRefusePacketsThatDoNotHoldTheirFields)
{
    // Filled with 'x' so that no zero byte ends the name by chance. The four bytes set next are
    // packet number 99 and length 0x0208, which is 520.
    std::vector<BYTE> header(kFileHeaderReadLength, 'x');
    header[0] = 99;
    header[1] = 0;
    header[2] = 0x08;
    header[3] = 0x02;
    SFileHeader file;
    // No zero byte within the 520 bytes read: refused, however the name would go on.
    EXPECT_FALSE(ParseFileHeader(header.data(), header.size(), &file));
    // The last byte becomes the terminator, leaving offsets 8 to 518 for the name: 511 characters.
    header[519] = 0;
    EXPECT_TRUE(ParseFileHeader(header.data(), header.size(), &file));
    EXPECT_EQ(file.name.size(), 511u);
    // A length field of 8 or less has no name.
    header[2] = 8;
    header[3] = 0;
    EXPECT_FALSE(ParseFileHeader(header.data(), header.size(), &file));

    std::vector<BYTE> fetch;
    ASSERT_TRUE(BuildFetchBookRequest({0, "a.kvf"}, &fetch));
    SBookNameRequest request;
    // The length field still says 14 while only 13 bytes are handed over.
    EXPECT_FALSE(ParseFetchBookRequest(fetch.data(), fetch.size() - 1, &request)) << "length field and bytes differ";
    // The size is right again here, so only the overwritten terminator can cause the refusal.
    fetch.back() = 'x';
    EXPECT_FALSE(ParseFetchBookRequest(fetch.data(), fetch.size(), &request)) << "no zero byte";
    SStatusPacket status;
    // A fetch reply has another packet number than a status packet and is 8 bytes long where that
    // has 16.
    std::vector<BYTE> wrong = BuildFetchReply({0, 0});
    EXPECT_FALSE(ParseStatusPacket(wrong.data(), wrong.size(), &status));
    std::vector<BYTE> good = BuildStatusPacket({-2, 1, 2});
    EXPECT_FALSE(ParseStatusPacket(good.data(), good.size() - 1, &status));
    ASSERT_TRUE(ParseStatusPacket(good.data(), good.size(), &status));
    EXPECT_EQ(status.status, kDeviceStatusCardMissing);
}

TEST(DevicePacketsTest, PlainFileNamesAndSetFolderNames)
{
    // Only the exact names "." and ".." are refused for their dots; "..kvf" merely begins with
    // them and stays plain.
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"B.kvf", true}, {"", false},     {".", false},         {"..", false},
                 {"a/b", false},  {"a\\b", false}, {"a\x01.kvf", false}, {"..kvf", true}};
    for (const auto& c : names)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;

    // The folder name is 'S' followed by bytes 4 to 6 and 9 to 12; the 'x' bytes mark the
    // positions that must not reach it.
    BYTE id[16] = {'x', 'x', 'x', 'x', '2', '3', '4', 'x', 'x', '5', '6', '7', '8', 'x', 'x', 'x'};
    std::string folder;
    ASSERT_TRUE(MakeSetFolderName(id, &folder));
    EXPECT_EQ(folder, "S2345678");
    // Index 10 is one of the bytes used, and each round overwrites it, so exactly one byte is bad
    // at a time.
    for (BYTE bad : {BYTE('/'), BYTE('.'), BYTE(0), BYTE(0x82)}) {
        id[10] = bad;
        EXPECT_FALSE(MakeSetFolderName(id, &folder)) << int(bad);
    }
}

} // namespace
