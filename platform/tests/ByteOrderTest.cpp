/*
 * Checks the little-endian and big-endian load, append and store helpers against one four-byte
 * pattern.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

TEST(ByteOrder, ReadsAndWritesBothOrders)
{
    // 0x82 and 0xF4 have their top bit set, so a helper that sign-extended a byte would give a
    // wrong value.
    const BYTE bytes[4] = {0x01, 0x82, 0x43, 0xF4};
    EXPECT_EQ(LoadLE16(bytes), 0x8201);
    EXPECT_EQ(LoadLE32(bytes), 0xF4438201u);
    EXPECT_EQ(LoadBE16(bytes), 0x0182);
    EXPECT_EQ(LoadBE32(bytes), 0x018243F4u);

    std::vector<BYTE> out;
    AppendLE16(out, 0x8201);
    AppendLE32(out, 0xF4438201u);
    AppendBE16(out, 0x0182);
    AppendBE32(out, 0x018243F4u);
    // Appends add at the end: 2 + 4 + 2 + 4 bytes.
    const std::vector<BYTE> expected = {0x01, 0x82, 0x01, 0x82, 0x43, 0xF4, 0x01, 0x82, 0x01, 0x82, 0x43, 0xF4};
    EXPECT_EQ(out, expected);

    BYTE stored[4] = {};
    StoreLE32(stored, 0xF4438201u);
    EXPECT_EQ(std::vector<BYTE>(stored, stored + 4), std::vector<BYTE>(bytes, bytes + 4));
    StoreBE32(stored, 0x018243F4u);
    EXPECT_EQ(std::vector<BYTE>(stored, stored + 4), std::vector<BYTE>(bytes, bytes + 4));
}
