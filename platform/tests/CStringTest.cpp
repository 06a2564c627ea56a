/*
 * Checks a narrow-character string class by comparing its results with expected values. Searches
 * and substrings run on one string that stays unchanged, while most editing calls work on fresh
 * copies or their own variable, so one expectation does not disturb the next. Formatting and
 * direct writes into the buffer come last, where the length has to be set again after the
 * characters change.
 */
#include "platform/CString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CStringTest, SubstringsClampOutOfRangeArguments)
{
    CString s("MgrTbl.dat");
    EXPECT_EQ(s.Left(6), "MgrTbl");
    EXPECT_EQ(s.Left(99), "MgrTbl.dat");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(3), "dat");
    EXPECT_EQ(s.Right(99), "MgrTbl.dat");
    EXPECT_EQ(s.Mid(7), "dat");
    EXPECT_EQ(s.Mid(99), "");
    // The negative start becomes 0 before the count is applied, so the full three characters come
    // back.
    EXPECT_EQ(s.Mid(-3, 3), "Mgr");
    EXPECT_EQ(s.Mid(7, 99), "dat");
    EXPECT_EQ(s.Find('.'), 6);
    // The result counts from the start of the string, not from index 5.
    EXPECT_EQ(s.Find('t', 5), 9);
    EXPECT_EQ(s.Find("bl"), 4);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find('M', 99), -1);
    EXPECT_EQ(CString("a/b/c").ReverseFind('/'), 3);
}

TEST(CStringTest, EditingOperations)
{
    CString s("  \tline\r\n");
    EXPECT_EQ(CString(s).Trim(), "line");
    EXPECT_EQ(CString(s).TrimLeft(), "line\r\n");
    EXPECT_EQ(CString("xxabxx").TrimRight('x'), "xxab");
    EXPECT_EQ(CString("Book.KVF").MakeLower(), "book.kvf");
    // The literal is split because "\xa5a" would be read as one longer hex escape.
    EXPECT_EQ(CString("\xe6\x97\xa5"
                      "a")
                  .MakeUpper(),
              "\xe6\x97\xa5"
              "A"); // multi-byte bytes untouched

    CString path("a\\b\\c");
    EXPECT_EQ(path.Replace('\\', '/'), 2);
    EXPECT_EQ(path, "a/b/c");
    CString text("%s and %s");
    EXPECT_EQ(text.Replace("%s", "X"), 2);
    EXPECT_EQ(text, "X and X");
    // An empty search text counts as no match.
    EXPECT_EQ(text.Replace("", "Y"), 0);
    CString removed("a-b-c");
    EXPECT_EQ(removed.Remove('-'), 2);
    EXPECT_EQ(removed, "abc");
    removed.Insert(1, "XY");
    EXPECT_EQ(removed, "aXYbc");
    removed.Delete(1, 99);
    EXPECT_EQ(removed, "a");

    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("\xe6").Compare("a"), 0); // bytes compare unsigned
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE("x" == CString("x"));
}

TEST(CStringTest, FormatAndBuffers)
{
    CString s;
    s.Format("%3d%%", 7);
    EXPECT_EQ(s, "  7%");
    s.Format("%s-%05u", "Code", 42u);
    EXPECT_EQ(s, "Code-00042");
    std::string longText(5000, 'x');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    s.AppendFormat("%c", '!');
    EXPECT_EQ(s.Right(2), "]!");

    CString b("old");
    char* p = b.GetBuffer(260);
    std::strcpy(p, "/data/BOOK");
    b.ReleaseBuffer();
    EXPECT_EQ(b, "/data/BOOK");
    EXPECT_EQ(b.GetLength(), 10);
    // Asking for 0 still exposes the existing characters.
    p = b.GetBuffer(0);
    p[5] = '\0';
    // The explicit length wins over the terminator just written at index 5.
    b.ReleaseBuffer(3);
    EXPECT_EQ(b, "/da");

    EXPECT_EQ(CString(u"\u65e5x"), "\xe6\x97\xa5x");
}

} // namespace
