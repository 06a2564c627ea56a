/*
 * Checks the message text, the error code and the throwing of CKVFException, a heap object that
 * the handler catching it has to release with Delete.
 */
#include "bookfile/KVFException.h"

#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KVFExceptionTest, ADamagedBookSaysSoInString6302)
{
    CKVFException damaged(CKVFException::damagedBook, FALSE);
    char text[256];
    UINT help = 99;
    ASSERT_TRUE(damaged.GetErrorMessage(text, sizeof text, &help));
    EXPECT_STREQ(text,
                 "This book cannot be displayed because it is\ndamaged or does not coform to the Kova Book format.");
    EXPECT_EQ(help, 0u);

    // Nine characters and the terminator fill the 10 bytes, so the text is cut after "This book"
    // and the call still succeeds.
    char shortText[10];
    ASSERT_TRUE(damaged.GetErrorMessage(shortText, sizeof shortText));
    EXPECT_STREQ(shortText, "This book");
}

TEST(KVFExceptionTest, OtherCodesHaveNoText)
{
    CKVFException other(7, FALSE);
    // The old text shows that a failed call empties the buffer.
    char text[16] = "stale";
    EXPECT_FALSE(other.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(other.m_nErrorCode, 7);
}

TEST(KVFExceptionTest, IsThrownAsAHeapPointer)
{
    try {
        ThrowKVFException(CKVFException::damagedBook);
        FAIL() << "nothing thrown";
    } catch (CException* e) {
        CKVFException* kvf = dynamic_cast<CKVFException*>(e);
        ASSERT_NE(kvf, nullptr);
        EXPECT_EQ(kvf->m_nErrorCode, 1);
        e->Delete();
    }
}
