// A test book of pictures for the image and button box tests: a 30 x 10 PNG stream whose left
// third is red, middle third green and right third blue, with a black mark over the top two rows
// of the red third (so a turn and a mirror can be told apart), and image objects that show it whole,
// not at all (zero-width source) or through an import of a missing file; and a block object
// of given rule code and direction for the boxes to load from.
#pragma once

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFImage.h"
#include "bookfile/KVFImport.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/MediaObjectWriter.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace picture_book {

constexpr DWORD kStream = 5;
constexpr DWORD kWhole = 10; // source 0,0,0,0 and natural 0 x 0: the picture at its pixel size
constexpr DWORD kMissingFile = 11; // through import 12, a file that is not there
constexpr DWORD kZeroWidth = 13; // source 5,0,5,10
constexpr DWORD kSecond = 14; // the picture at natural size 20 x 10, for a second state
constexpr DWORD kNotAnImage = 15; // a page attribute object
constexpr gfx::ARGB kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

inline Bytes SourceRect(WORD l, WORD t, WORD r, WORD b)
{
    Bytes out;
    for (WORD v : {l, t, r, b})
        AppendLE16(out, v);
    return out;
}

inline Bytes StripesPng(const TestFolder& folder)
{
    std::unique_ptr<gfx::Bitmap> picture = gfx::Bitmap::Create(30, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            picture->SetPixel(x, y, x < 10 ? (y < 2 ? kBlack : kRed) : x < 20 ? kGreen : kBlue);
    const std::string path = folder.File("stripes.png");
    EXPECT_EQ(picture->SavePng(path), gfx::Status::Ok);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void AddPictures(ReaderTestBook& book)
{
    ObjectWriter stream(kStream, KVF_TYPE_IMAGE_STREAM);
    stream.Stream(StripesPng(book.folder));
    ObjectWriter whole(kWhole, KVF_TYPE_IMAGE);
    whole.Tag(KVF_TAG_IMAGE_SOURCE_RECT, SourceRect(0, 0, 0, 0)).Tag(KVF_TAG_DATA_OBJECT, kStream);
    ObjectWriter missing(kMissingFile, KVF_TYPE_IMAGE);
    missing.Tag(KVF_TAG_IMAGE_SOURCE_RECT, SourceRect(0, 0, 0, 0)).Tag(KVF_TAG_DATA_OBJECT, 12);
    ObjectWriter import = ImportObject(12, KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_FILE, u"missing.png"));
    ObjectWriter zero(kZeroWidth, KVF_TYPE_IMAGE);
    zero.Tag(KVF_TAG_IMAGE_SOURCE_RECT, SourceRect(5, 0, 5, 10)).Tag(KVF_TAG_DATA_OBJECT, kStream);
    ObjectWriter second(kSecond, KVF_TYPE_IMAGE);
    second.Tag(KVF_TAG_IMAGE_SOURCE_RECT, SourceRect(10, 0, 30, 10))
        .Tag(KVF_TAG_IMAGE_SIZE, (10u << 16) | 20u)
        .Tag(KVF_TAG_DATA_OBJECT, kStream);
    ObjectWriter other(kNotAnImage, KVF_TYPE_PAGE_ATR);
    book.Add(stream).Add(whole).Add(missing).Add(import).Add(zero).Add(second).Add(other);
}

// A block object as the tag interpreter builds one in memory.
inline std::unique_ptr<CKVFBlock> BlockObject(WORD ruleCode, WORD direction, WORD margin = 0)
{
    auto block = std::make_unique<CKVFBlock>();
    block->m_ruleCode = ruleCode;
    block->m_directionCode = direction;
    block->m_headMargin = block->m_sideMargin = block->m_footMargin = margin;
    return block;
}

} // namespace picture_book
