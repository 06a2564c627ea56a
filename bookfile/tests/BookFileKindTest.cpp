/*
 * Checks how a path is sorted into book, store book, ticket or other by its last extension, and
 * how that extension is cut out of the path. Both tests run tables of paths, including quoted,
 * empty and null ones.
 */
#include "bookfile/KVFFile.h"

#include <gtest/gtest.h>

#include <string>

TEST(BookFileKindTest, KindComesFromTheLastExtension)
{
    // Case, surrounding quotes and trailing dots or blanks do not matter. A name that is only
    // ".kvf" has no extension, since its dot starts the name.
    const struct {
        const char* path;
        BookFileKind kind;
    } cases[] = {
        {"/books/a.kvf", BookFileKindBook},
        {"/books/A.KVF", BookFileKindBook},
        {"/books/a.kvf.", BookFileKindBook},
        {"/books/a.kvf  ", BookFileKindBook},
        {"/books/a.kvf. .", BookFileKindBook},
        {"\"/books/a.kvf\"", BookFileKindBook},
        {"/books/a.kvx", BookFileKindStoreBook},
        {"/books/a.Kvx ", BookFileKindStoreBook},
        {"/downloads/ticket.dlkbt", BookFileKindTicket},
        {"/books/a.kvf.bak", BookFileKindOther},
        {".kvf", BookFileKindOther},
        {"/books/nodot", BookFileKindOther},
        {"/books/a.kv", BookFileKindOther},
        {"", BookFileKindOther},
        {nullptr, BookFileKindOther},
    };
    for (const auto& c : cases) {
        // The trace text must not be built from a null pointer, which the last case holds.
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(GetBookFileKind(c.path), c.kind);
    }
}

TEST(BookFileKindTest, ExtractExtensionTakesTheDotThroughTheEnd)
{
    const struct {
        const char* path;
        const char* extension; // null: none
    } cases[] = {
        {"a.kvf", ".kvf"},     {"a.b.c", ".c"}, {"name.txt..", ".txt"},
        {"\"x.doc\"", ".doc"}, {"a.", nullptr}, {".hidden", nullptr},
        {"x", nullptr},        {"..", nullptr}, {"\xE6\x97\xA5.\xE6\x9C\xAC", ".\xE6\x9C\xAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MAX_PATH];
        const char* found = ExtractExtension(c.path, buffer);
        if (c.extension == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            // The result must be the caller's own buffer, not some other storage.
            ASSERT_EQ(found, buffer);
            EXPECT_STREQ(found, c.extension);
            EXPECT_STREQ(ExtractExtension(c.path), c.extension);
        }
    }
    // The dot and 300 letters do not fit in MAX_PATH characters; the result is null rather than a
    // cut extension.
    const std::string longExtension = "a." + std::string(300, 'x');
    EXPECT_EQ(ExtractExtension(longExtension.c_str()), nullptr);
}
