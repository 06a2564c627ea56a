/*
 * Tests the default book dump against files made by BookBuilder. The first test compares the whole
 * JSON text, the second checks what remains for a damaged or absent file, and the third runs the
 * built tool in a shell and compares its output with a direct call. All three write into a
 * TestFolder, and the same sample book serves as their base. A change to member order, indentation
 * or names in the dump shows up in the first test.
 */
#include "tools/kvfdump/BookDump.h"

#include "bookfile/KVFFile.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. Replacing "a" with "aa" in "aba" gives "aabaa" and ends.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The values differ from field to field so that a mix-up shows in the dump. The expected text in
// the first test repeats them, so the two must change together.
BookBuilder SampleBook()
{
    BookBuilder b;
    // Printed in decimal, as 263.
    b.fileHeader.keyWord = 0x0107;
    b.fileHeader.rootObjectId = 2;
    b.bookHeader.layoutFlags = 16;
    b.bookHeader.tocObjectId = 9;
    b.bookHeader.bytes48[0] = 0xAB;
    b.bookHeader.thumbnailType = 19;
    b.thumbnail = {'B', 'M'};
    // The quotes here and the line break in freeText check the escaping in the JSON strings.
    b.metadata.title = "A \"quoted\" title";
    b.metadata.titleReading = "reading";
    b.metadata.author = "\xE5\xA4\x8F\xE7\x9B\xAE"; // 夏目
    b.metadata.categories = {"Novel", "Classic"};
    b.metadata.freeText = "line one\nline two";
    b.metadata.bookId = "SAMPLE01";
    b.metadata.creationDate = "2005-01-02";
    b.metadata.keywords = {"cat"};
    // One object, with id 2 to match rootObjectId: the tag 0xF500 with the id and the type 0x1C,
    // then the tag 0xF501.
    b.AddObject(2, {0x00, 0xF5, 0x02, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x01, 0xF5});
    return b;
}

} // namespace

TEST(BookDumpTest, PrintsEveryHeaderFieldMetadataFieldAndTheIdentity)
{
    TestFolder folder;
    const std::string path = folder.File("SAMPLE01.kvf");
    const BookBuilder book = SampleBook();
    const BookLayout layout = book.WriteTo(path);
    JsonWriter json;
    ASSERT_TRUE(DumpBookFile(path.c_str(), json));

    // The names between @ signs stand for values known only once the file is written. The rest
    // must match to the last space, including the final line break.
    const std::string expected = R"({
  "file": "@PATH@",
  "fileHeader": {
    "version": 800,
    "keyWord": 263,
    "rootObjectId": 2,
    "objectCount": 1,
    "objectTableOffset": @TABLE@
  },
  "bookHeader": {
    "bookValue": 0,
    "layoutFlags": 16,
    "resolution": 1600,
    "pageWidth": 600,
    "pageHeight": 800,
    "byte46": 2,
    "bytes48": "ab00000000000000000000000000000000000000",
    "tocObjectId": 9,
    "tocOffset": 0,
    "metadataLength": @METALEN@,
    "thumbnailType": 19,
    "thumbnailLength": 2
  },
  "metadata": {
    "Title": "A \"quoted\" title",
    "TitleReading": "reading",
    "Author": "夏目",
    "AuthorReading": "",
    "Publisher": "",
    "PublisherReading": "",
    "Label": "",
    "LabelReading": "",
    "Category": [
      "Novel",
      "Classic"
    ],
    "Classification": [],
    "FreeText": "line one\nline two",
    "BookID": "SAMPLE01",
    "Language": "",
    "Creator": "",
    "CreationDate": "2005-01-02",
    "Producer": "",
    "Page": "",
    "Keyword": [
      "cat"
    ]
  },
  "bookId": "SAMPLE01",
  "canonicalName": "SAMPLE01.kvf",
  "isCanonicalName": true,
  "kind": 1,
  "checksum": @CHECKSUM@
}
)";
    // The path goes in unescaped, so the test needs a folder path with nothing that JSON would
    // escape.
    std::string want = Replace(expected, "@PATH@", path);
    want = Replace(want, "@TABLE@", std::to_string(layout.tableOffset));
    want = Replace(want, "@METALEN@", std::to_string(layout.metadataBlockLength));
    // Taken from the same function the library offers, so this checks that the value reaches the
    // dump, not how it is computed.
    want = Replace(want, "@CHECKSUM@", std::to_string(ComputeBookFileChecksum(path.c_str())));
    EXPECT_EQ(json.Text(), want);
}

TEST(BookDumpTest, ABrokenBookGivesWhatCouldBeReadAndAnError)
{
    TestFolder folder;
    const std::string path = folder.File("broken.kvf");
    BookBuilder book = SampleBook();
    // Twenty equal bytes take the place of the metadata block. The file header before it must
    // still be dumped and the checksum still given, while the metadata key must be absent.
    book.metadataBlock = std::vector<BYTE>(20, 0x33);
    book.WriteTo(path);
    JsonWriter json;
    EXPECT_FALSE(DumpBookFile(path.c_str(), json));
    const std::string& text = json.Text();
    EXPECT_NE(text.find("\"fileHeader\": {"), std::string::npos);
    EXPECT_NE(text.find("\"rootObjectId\": 2,"), std::string::npos);
    EXPECT_EQ(text.find("\"metadata\""), std::string::npos);
    EXPECT_NE(text.find("\"checksum\": " + std::to_string(ComputeBookFileChecksum(path.c_str()))), std::string::npos);
    EXPECT_NE(text.find("\"error\": "), std::string::npos);

    // A file that does not exist gives no header at all, and its checksum is printed as 0.
    JsonWriter missing;
    EXPECT_FALSE(DumpBookFile(folder.File("missing.kvf").c_str(), missing));
    EXPECT_EQ(missing.Text().find("\"fileHeader\""), std::string::npos);
    EXPECT_NE(missing.Text().find("\"checksum\": 0"), std::string::npos);
}

TEST(BookDumpTest, TheToolPrintsTheDumpOfABuiltBook)
{
    TestFolder folder;
    const std::string path = folder.File("SAMPLE01.kvf");
    SampleBook().WriteTo(path);
    const std::string out = folder.File("out.json");
    // The single quotes keep spaces in the paths from splitting the arguments.
    const std::string command = std::string("'") + KVFDUMP_PATH + "' '" + path + "' > '" + out + "'";
    // The tool returns 0 only when the book opened, so this also checks its exit status.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream printed;
    printed << file.rdbuf();
    JsonWriter json;
    // Uses the same path string as the command, because the path is part of the dump and the texts
    // are compared whole.
    DumpBookFile(path.c_str(), json);
    EXPECT_EQ(printed.str(), json.Text());
}
