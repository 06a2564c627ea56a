// Pictures of the book: image stream objects, and image streams of another book named by an
// import.
#include "ManagerFixture.h"

#include "bookfile/KVFImport.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/FakeBookLookup.h"
#include "tests/support/MediaObjectWriter.h"

#include <fstream>
#include <iterator>

namespace {

// Writes image objects into test books and checks which of them the static loaders of
// CKVFBmpMemManager turn into bitmaps. AddPictures supplies one good picture and two objects that
// must not decode. The first test loads the streams from their own book; the second reaches them
// through an import object in another book, with a fake lookup that maps book ids to paths. One
// plain colour serves as the mark that the right picture came back.
constexpr gfx::ARGB kColour = 0xFF2060A0;

// A 7 x 3 PNG file filled with kColour.
Bytes PngFile(const TestFolder& folder)
{
    // The picture takes the way through a file because SavePng writes to a path; the finished file
    // is then read back as raw bytes.
    std::shared_ptr<gfx::Bitmap> picture = gfx::Bitmap::Create(7, 3);
    picture->Clear(kColour);
    const std::string path = folder.File("picture.png");
    EXPECT_EQ(picture->SavePng(path), gfx::Status::Ok);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Image streams: 5 a PNG file (scrambled in its first 1024 bytes, as the format keeps them), 6
// bytes that are no picture; 7 a page attribute object.
void AddPictures(ReaderTestBook& book)
{
    ObjectWriter png(5, KVF_TYPE_IMAGE_STREAM);
    png.Stream(PngFile(book.folder), KVF_STREAM_SCRAMBLED, kTestKeyBase);
    ObjectWriter junk(6, KVF_TYPE_IMAGE_STREAM);
    junk.Stream(NoiseBytes(300, 2));
    ObjectWriter atr(7, KVF_TYPE_PAGE_ATR);
    book.Add(png).Add(junk).Add(atr);
}

using BookImageTest = ManagerTest;

} // namespace

TEST_F(BookImageTest, ImageStreamDecodesItsData)
{
    ReaderTestBook book;
    AddPictures(book);
    auto reader = book.Open();
    auto* stream = static_cast<CKVFImageStream*>(reader->GetObject(5, KVF_LOAD_NORMAL));
    ASSERT_NE(stream, nullptr);
    std::shared_ptr<gfx::Bitmap> picture = CKVFBmpMemManager::LoadImageFromStream(stream);
    // The object is released before the bitmap is examined, so the decoded picture must not depend
    // on the stream it came from.
    reader->ReleaseObject(stream);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 7);
    EXPECT_EQ(picture->Height(), 3);
    // (6, 2) is the last pixel of a 7 x 3 picture, so the decoding has to reach the end of the
    // data.
    EXPECT_EQ(Pixel(*picture, 6, 2), kColour);

    auto* junk = static_cast<CKVFImageStream*>(reader->GetObject(6, KVF_LOAD_NORMAL));
    // The junk object itself loads; it is the decoding of its bytes that has to fail, and with a
    // null result.
    ASSERT_NE(junk, nullptr);
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFromStream(junk));
    reader->ReleaseObject(junk);

    CKVFImageStream empty;
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFromStream(&empty));
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFromStream(nullptr));
}

TEST_F(BookImageTest, ImportDecodesThePictureOfAnotherBook)
{
    // Declared ahead of the books and readers, so it is destroyed after them.
    ScopedFakeBookLookup environment;
    ReaderTestBook other;
    AddPictures(other);
    // Only this id is registered, which is why the NOBOOK case below finds no book.
    environment.facade.booksById[u"PICTURES1"] = other.Write("other.kvf");

    const struct {
        const char* name;
        ObjectWriter import;
        bool decodes;
    } cases[] = {
        {"a picture",
         ImportObject(50, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"PICTURES1", 5)),
         true},
        {"no picture data",
         ImportObject(50, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"PICTURES1", 6)),
         false},
        {"not an image stream",
         ImportObject(50, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"PICTURES1", 7)),
         false},
        {"a book the shelf does not know",
         ImportObject(50, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"NOBOOK", 5)), false},
        {"a sound import",
         ImportObject(50, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"PICTURES1", 5)), false},
        {"a file beside the book",
         ImportObject(50, KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_FILE, u"picture.png")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook book;
        // The table is const, so the book is given a copy of the writer.
        ObjectWriter import = c.import;
        book.Add(import);
        environment.facade.bookPath = book.folder.File("book.kvf");
        auto reader = book.Open();
        auto* object = static_cast<CKVFImport*>(reader->GetObject(50, KVF_LOAD_NORMAL));
        // The import must load in every case, even the sound one, so that a null picture below is
        // the loader's answer and not a missing object.
        ASSERT_NE(object, nullptr);
        std::shared_ptr<gfx::Bitmap> picture = CKVFBmpMemManager::LoadImageFromImport(object);
        EXPECT_EQ(picture != nullptr, c.decodes);
        // A failed EXPECT does not stop the test, so the pointer is checked before it is used.
        if (picture) {
            EXPECT_EQ(Pixel(*picture, 0, 0), kColour);
        }
        reader->ReleaseObject(object);
    }
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFromImport(nullptr));
}
