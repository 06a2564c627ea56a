/*
 * Checks the string table lookup by id: a known id must give its exact text both as a raw pointer
 * and through CString, and an unknown id must give null and leave the CString empty.
 */
#include "res/StringTable.h"
#include "platform/CString.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, LoadsTextsExactlyAsTheProgramShowsThem)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {5009, "Downloading book ..."},
        {5402, "%3d%%"},
        {6302, "This book cannot be displayed because it is\ndamaged or does not coform to the Kova Book format."},
        {6705, "Please enter text to search for."},
        {57344, "Quillo for Windows"},
    };
    for (const Case& c : cases) {
        // The assertion ends the test on null, before the pointer is compared as text.
        ASSERT_NE(LoadResString(c.id), nullptr) << c.id;
        EXPECT_STREQ(LoadResString(c.id), c.text);
        CString s;
        EXPECT_TRUE(s.LoadString(c.id));
        EXPECT_EQ(s, c.text);
    }
}

TEST(StringTableTest, UnknownIdGivesNothing)
{
    for (UINT id : {0u, 5000u, 6003u, 6706u, 99999u})
        EXPECT_EQ(LoadResString(id), nullptr) << id;
    // Starts non-empty so that the last check proves a failed load clears the old text.
    CString s("previous");
    EXPECT_FALSE(s.LoadString(6003));
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
