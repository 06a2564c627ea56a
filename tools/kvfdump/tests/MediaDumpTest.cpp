// The dump of picture, sound, font, button and import objects: button states with their
// commands, import locations.
#include "tools/kvfdump/ObjectDump.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/MediaObjectWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

// The six objects are written to a real book file and read back by DumpBookObjects, so the writers
// and the dump are tested together. The checks are plain substring searches: they prove that a
// piece is in the dump, not which object it belongs to or in what order it comes.
TEST(MediaDumpTest, WritesButtonStatesAndImportLocations)
{
    ObjectWriter image(1, KVF_TYPE_IMAGE);
    // The size is one word with the height in the upper 16 bits and the width in the lower: (60 <<
    // 16) | 80 must come back as naturalHeight 60 and naturalWidth 80.
    image.Tag(KVF_TAG_DATA_OBJECT, 3)
        .Tag(KVF_TAG_IMAGE_SIZE, (60u << 16) | 80u)
        .CountedText(KVF_TAG_OBJECT_NAME, u"cover");
    ObjectWriter sound(2, KVF_TYPE_SOUND);
    sound.Tag(KVF_TAG_DATA_OBJECT, 4).Tag(KVF_TAG_SOUND_REPEAT, 2);
    ObjectWriter button(5, KVF_TYPE_BUTTON);
    button.Tag(KVF_TAG_BUTTON_FLAGS, 1)
        .Tag(ButtonStateOpenCode(0))
        .Tag(KVF_TAG_LINK, 1)
        .Tag(KVF_TAG_COMMAND_CLOSE_POPUP)
        .TwoTexts(7, u"go", u"end");
    // The last of the eight raw parameter bytes, 0xAB, is looked for below as the decimal 171.
    button.Tag(ButtonStateCloseCode(0))
        .Tag(ButtonStateOpenCode(2))
        .Tag(KVF_TAG_COMMAND_JUMP, Bytes{1, 2, 3, 4, 5, 6, 7, 0xAB});
    button.Tag(ButtonStateCloseCode(2));
    ObjectWriter file = ImportObject(3, KVF_TYPE_IMAGE_STREAM, LocationStream(3, u"images\\a.*"));
    ObjectWriter other = ImportObject(4, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(2, u"BOOK0001", 66));
    ObjectWriter font(6, KVF_TYPE_FONT);
    font.CountedText(KVF_TAG_FONT_FACE, u"Book Gothic").Stream(Bytes(100, 1), 0x200, 0x35);

    BookBuilder builder;
    builder.fileHeader.keyWord = 0x35;
    // The list holds pointers because an initializer list of the writers themselves would copy
    // them.
    for (ObjectWriter* w : {&image, &sound, &button, &file, &other, &font})
        builder.AddObject(w->id(), w->End());
    TestFolder folder;
    std::string path = folder.File("book.kvf");
    builder.WriteTo(path);

    JsonWriter json;
    ASSERT_TRUE(DumpBookObjects(path.c_str(), json));
    const std::string& dump = json.Text();
    for (const char* expected :
         {"\"pictureId\": 3", "\"naturalWidth\": 80", "\"naturalHeight\": 60", "\"name\": \"cover\"",
          "\"soundDataId\": 4", "\"repeatCount\": 2", "\"noWait\": 1", "\"buttonFlags\": 1", "\"state\": \"pressed\"",
          "\"code\": \"0xF56E\"", "\"text2\": \"end\"", "\"parameter\": [", "171", "\"kindName\": \"file\"",
          "\"text\": \"images\\\\a.*\"", "\"tag\": \"0xF556\"", "\"kindName\": \"bookId\"", "\"objectId\": 66",
          "\"faceName\": \"Book Gothic\""})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}
