// kvfrender on a builder book: the account of each screen with its text, from the library and
// from the program.
#include "tools/kvfrender/BookRender.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderStatus.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Renders the same book three ways: through the library with text, through the library without it,
// and through the program with it. The first and last accounts must be identical.
TEST(BookRenderTest, TextWritesEachScreensCharactersWithoutRubyReadings)
{
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    // The base 漢字 carries the reading かんじ. Only the base may reach the account, joined to the
    // characters around it, as 前文漢字後文。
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
    // Searched in the whole account, so the reading may not turn up under another key either.
    EXPECT_EQ(account.find("かんじ"), std::string::npos);

    // Without --text the account has no texts.
    options.text = false;
    // A fresh writer, because the first still holds the account that the program's output is
    // compared with.
    JsonWriter plain;
    ASSERT_TRUE(RenderBook(options, plain));
    EXPECT_EQ(plain.Text().find(R"("text")"), std::string::npos);

    const std::string out = book.folder.File("out.json");
    // The account names the book by the path it was given, so the program must get the same path
    // string as the library did for the outputs to match. The single quotes keep spaces in a path
    // from splitting the command.
    const std::string command = std::string("'") + KVFRENDER_PATH + "' --text '" + path + "' > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream printed;
    printed << file.rdbuf();
    EXPECT_EQ(printed.str(), account);
}

// Long dialogue over many screens, in a vertical and a horizontal book: in the account of
// kvfrender --text no screen begins with a character that may not begin a line (small kana, 」,
// 。, ー, 々) nor ends with one that may not end a line (「, （), and the screens hold the text whole.
TEST(BookRenderTest, NoScreenOfTheTextBeginsOrEndsAgainstKinsoku)
{
    const std::u16string unit = u"「ちょっと、待って」と言いかけ（々ー）、";
    std::u16string dialogue;
    // The unit is 20 characters long, so 150 copies make exactly 3000. Its many brackets, small
    // kana and commas give the screen breaks plenty of chances to fall badly.
    while (dialogue.size() < 3000)
        dialogue += unit;
    const std::vector<std::string> noStart = {"っ", "ょ", "」", "。", "、", "ー", "々", "）"};
    const std::vector<std::string> noEnd = {"「", "（"};
    for (WORD direction : {WritingDirection::kVertical, WritingDirection::kHorizontal}) {
        SCOPED_TRACE(direction);
        ReaderTestBook book;
        PagedBookWriter writer{book.builder};
        const DWORD text = writer.Text(TagWriter().Chars(dialogue).bytes());
        // The id is taken first because this block is put together here by hand, to carry the
        // direction tag under test.
        const DWORD block = writer.Unused();
        ObjectWriter object(block, KVF_TYPE_BLOCK);
        book.builder.AddObject(block, object.Tag(KVF_TAG_DIRECTION, direction).Stream(BlockContentStream(text)).End());
        writer.Page({block});
        writer.Finish();
        const std::string path = book.Write();

        const std::string out = book.folder.File("out.json");
        const std::string command = std::string("'") + KVFRENDER_PATH + "' --text '" + path + "' > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream file(out);
        std::stringstream printed;
        printed << file.rdbuf();
        const std::string account = printed.str();

        std::vector<std::string> texts;
        // The pattern asks for at least one character, which leaves out the empty texts of blank
        // screens. It also makes sure that each text has a first and a last character to cut out
        // below.
        const std::regex entry(R"re("text": "([^"]+)")re");
        for (auto it = std::sregex_iterator(account.begin(), account.end(), entry); it != std::sregex_iterator(); ++it)
            texts.push_back((*it)[1]);
        // With fewer screens there would be too few breaks for the test to mean much.
        ASSERT_GE(texts.size(), 4u) << account;
        // If the variable is set, the book is copied to that folder for a look by hand. The
        // direction in the name keeps the second book from replacing the first.
        if (const char* keep = std::getenv("KVFRENDER_KEEP"); keep != nullptr)
            std::filesystem::copy(path, std::string(keep) + "/KINSOKU-" + std::to_string(direction) + ".kvf",
                                  std::filesystem::copy_options::overwrite_existing);
        std::string all;
        // Every character of the text is three bytes of UTF-8.
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i]);
            const std::string first = texts[i].substr(0, 3);
            const std::string last = texts[i].substr(texts[i].size() - 3);
            // Only breaks between screens are judged, so the start of the first screen and the end
            // of the last are exempt.
            if (i > 0) {
                EXPECT_EQ(std::count(noStart.begin(), noStart.end(), first), 0) << "screen " << i << " begins with it";
            }
            if (i + 1 < texts.size()) {
                EXPECT_EQ(std::count(noEnd.begin(), noEnd.end(), last), 0) << "screen " << i << " ends with it";
            }
            all += texts[i];
        }
        // The expected text goes through the same writer as the account, so both are escaped
        // alike. Trailing newlines are dropped and quotes put around the joined texts, because the
        // pattern took the texts from between their quotes. A character lost, doubled or moved at
        // a break makes the two differ.
        JsonWriter whole;
        whole.String(std::u16string_view(dialogue));
        std::string expected = whole.Text();
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_EQ("\"" + all + "\"", expected) << "the screens hold the text whole, in order";
    }
}
