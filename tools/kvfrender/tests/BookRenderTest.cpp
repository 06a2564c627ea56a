// kvfrender on a builder book: the account of each screen with its text, from the library and
// from the program.
#include "tools/kvfrender/BookRender.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

TEST(BookRenderTest, TextWritesEachScreensCharactersWithoutRubyReadings)
{
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    const Bytes first = TagWriter()
                            .Chars(u"前文")
                            .Tag(KVF_TAG_RUBY_GROUP_BEGIN)
                            .Tag(KVF_TAG_RUBY_BEGIN)
                            .Tag(KVF_TAG_RUBY_BASE)
                            .Chars(u"漢字")
                            .Tag(KVF_TAG_RUBY_TEXT)
                            .Chars(u"かんじ")
                            .Tag(KVF_TAG_RUBY_END)
                            .Tag(KVF_TAG_RUBY_GROUP_END)
                            .Chars(u"後文。")
                            .bytes();
    writer.Page({writer.TextBlock(first)});
    writer.Page({writer.TextBlock(Utf16Bytes(u"次の頁。"))});
    writer.Finish();
    const std::string path = book.Write();

    SBookRenderOptions options;
    options.bookPath = path;
    options.text = true;
    JsonWriter json;
    ASSERT_TRUE(RenderBook(options, json));
    const std::string account = json.Text();
    EXPECT_NE(account.find(R"("text": "前文漢字後文。")"), std::string::npos) << account;
    EXPECT_NE(account.find(R"("text": "次の頁。")"), std::string::npos) << account;
    // The blank facing screen before the first page has no text.
    EXPECT_NE(account.find(R"("text": "")"), std::string::npos) << account;
    EXPECT_EQ(account.find("かんじ"), std::string::npos);

    // Without --text the account has no texts.
    options.text = false;
    JsonWriter plain;
    ASSERT_TRUE(RenderBook(options, plain));
    EXPECT_EQ(plain.Text().find(R"("text")"), std::string::npos);

    const std::string out = book.folder.File("out.json");
    const std::string command = std::string("'") + KVFRENDER_PATH + "' --text '" + path + "' > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream printed;
    printed << file.rdbuf();
    EXPECT_EQ(printed.str(), account);
}
