// Writes the scrapbook engine's own data files into a folder: the empty scrapbook template
// MyScrap_org.kvf, the thumbnail thumb.bmp that new scrapbooks carry, and the title schedule
// scrp.inf. Run by the build: MakeScrapData FOLDER.
#include "bookfile/KVFObject.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileIo.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/ScrapPlacing.h"
#include "scrapbook/ScrapTags.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kListPageId = 55;
constexpr DWORD kTocId = 56;
constexpr DWORD kButtonStreamIds[3] = {60, 61, 62};

// A 4-bit BMP with the four-grey palette; pixel(x, y) gives the palette index, y from the top.
template <typename Pixel>
std::vector<BYTE> GreyBitmap(DWORD width, DWORD height, Pixel pixel)
{
    const DWORD stride = ((width + 1) / 2 + 3) / 4 * 4;
    const DWORD length = 118 + stride * height;
    std::vector<BYTE> out(length, 0);
    out[0] = 'B';
    out[1] = 'M';
    StoreLE32(&out[2], length);
    StoreLE32(&out[10], 118);
    StoreLE32(&out[14], 40);
    StoreLE32(&out[18], width);
    StoreLE32(&out[22], height);
    StoreLE16(&out[26], 1);
    StoreLE16(&out[28], 4);
    StoreLE32(&out[38], 3780);
    StoreLE32(&out[42], 3780);
    for (int i = 0; i < 4; ++i)
        out[54 + 4 * i] = out[55 + 4 * i] = out[56 + 4 * i] = BYTE(0x55 * i);
    for (DWORD y = 0; y < height; ++y) {
        BYTE* row = &out[118 + (height - 1 - y) * stride];
        for (DWORD x = 0; x < width; ++x)
            row[x / 2] |= BYTE((pixel(x, y) & 3) << (x % 2 ? 0 : 4));
    }
    return out;
}

// The cover of a scrapbook: a page with a clipped corner and lines of text.
std::vector<BYTE> Thumbnail()
{
    return GreyBitmap(60, 80, [](DWORD x, DWORD y) {
        if (x == 0 || y == 0 || x == 59 || y == 79)
            return 0;
        if (x >= 44 && y <= 15 && x - 44 >= y)
            return 1;
        if (y >= 24 && y <= 66 && y % 6 < 2 && x >= 10 && x <= 50)
            return 2;
        return 3;
    });
}

// A button face in one of its three states (normal, focused, pressed): a framed face with rounded
// corners holding a small framed landscape, the sign of a kept picture; the pressed face is dark
// with the picture drawn light.
std::vector<BYTE> ButtonFace(int state)
{
    const int face = state == 0 ? 3 : state == 1 ? 2 : 1;
    const int ink = state == 2 ? 3 : 0;
    return GreyBitmap(64, 24, [face, ink](DWORD x, DWORD y) {
        const bool corner = (x == 0 || x == 63) && (y == 0 || y == 23);
        if (corner)
            return 3;
        if (x == 0 || y == 0 || x == 63 || y == 23)
            return 0;
        // The picture: a frame of 20 x 14 in the middle, a hill and a sun inside it.
        const int left = 22, top = 5, right = 41, bottom = 18;
        const int px = int(x), py = int(y);
        if (px < left || px > right || py < top || py > bottom)
            return face;
        if (px == left || px == right || py == top || py == bottom)
            return ink;
        const bool sun = (px - 36) * (px - 36) + (py - 9) * (py - 9) <= 2;
        const bool hill = py >= 10 + std::abs(px - 29);
        return sun || hill ? ink : face;
    });
}

// The attribute objects the engine's scraps link to, each a list of 16-bit tags. Every page and
// block writes horizontally, as the scrapbook's pages advance to the right. A picture page is the
// kept picture alone, 600 x 800 without margins (a block without a size takes 800 x 600, which the
// page shrinks to 600 x 450, cutting the picture off). List pages hold rows of a button (64 x 24,
// its faces' size) with a one-line label under it, and copied text, inside a margin of 20; a
// block without a width would be wider than the page and take a screen of its own.
struct TemplateTag {
    WORD code;
    WORD value;
};
struct TemplateAttribute {
    DWORD id;
    WORD type;
    std::vector<TemplateTag> tags;
};
constexpr WORD kHorizontal = 0x34;
constexpr WORD kGivenSizeUnscaled = 0x44;
constexpr WORD kGivenWidthUnscaled = 0x14;
constexpr WORD kListMargin = 20;
constexpr WORD kListWidth = 600 - 2 * kListMargin;

std::vector<TemplateTag> PageTags(WORD margin)
{
    return {{KVF_TAG_DIRECTION, kHorizontal},
            {KVF_TAG_TOP_MARGIN, margin},
            {KVF_TAG_ODD_LEFT_MARGIN, margin},
            {KVF_TAG_EVEN_LEFT_MARGIN, margin},
            {KVF_TAG_TEXT_WIDTH, WORD(600 - 2 * margin)},
            {KVF_TAG_TEXT_HEIGHT, WORD(800 - 2 * margin)}};
}

std::vector<TemplateTag> BlockTags(WORD rule, WORD width, WORD height)
{
    std::vector<TemplateTag> tags = {{KVF_TAG_DIRECTION, kHorizontal}, {KVF_TAG_RULE_CODE, rule},
                                     {KVF_TAG_BLOCK_WIDTH, width},     {KVF_TAG_HEAD_MARGIN, 0},
                                     {KVF_TAG_SIDE_MARGIN, 0},         {KVF_TAG_FOOT_MARGIN, 0}};
    if (height != 0)
        tags.push_back({KVF_TAG_BLOCK_HEIGHT, height});
    return tags;
}

const TemplateAttribute kAttributes[] = {
    {SCRAP_PICTURE_PAGE_ATR_ID, KVF_TYPE_PAGE_ATR, PageTags(0)},
    {SCRAP_LIST_PAGE_ATR_ID, KVF_TYPE_PAGE_ATR, PageTags(kListMargin)},
    {SCRAP_PICTURE_BLOCK_ATR_ID, KVF_TYPE_BLOCK_ATR, BlockTags(kGivenSizeUnscaled, 600, 800)},
    {SCRAP_BUTTON_BLOCK_ATR_ID, KVF_TYPE_BLOCK_ATR, BlockTags(kGivenSizeUnscaled, 64, 24)},
    {SCRAP_LABEL_BLOCK_ATR_ID, KVF_TYPE_BLOCK_ATR, BlockTags(kGivenWidthUnscaled, kListWidth, 0)},
    {SCRAP_TEXT_BLOCK_ATR_ID, KVF_TYPE_BLOCK_ATR, BlockTags(kGivenWidthUnscaled, kListWidth, 0)},
    {SCRAP_TEXT_ATR_ID, KVF_TYPE_TEXT_ATR, {}},
    {SCRAP_LABEL_TEXT_ATR_ID,
     KVF_TYPE_TEXT_ATR,
     {{KVF_TAG_FONT_SIZE, 120}, {KVF_TAG_BASELINE_SKIP, 160}, {KVF_TAG_PAR_INDENT, 0}}},
};

CScrapBytes AttributeObject(const TemplateAttribute& attribute)
{
    CScrapBytes object;
    object.Begin(attribute.id, attribute.type);
    for (const TemplateTag& tag : attribute.tags)
        object.Tag(tag.code).U16(tag.value);
    object.Tag(KVF_TAG_OBJECT_END);
    return object;
}

bool WriteFile(const std::string& path, const void* bytes, size_t n)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes, 1, n, file) == n;
    return std::fclose(file) == 0 && ok;
}

const char* kSchedule = "2\n"
                        "101 107\n"
                        "\n新年のスクラップブック\n\n\n\n\n\n1\n"
                        "1224 1225\n"
                        "\nクリスマスのスクラップブック\n\n\n\n\n\n0\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeScrapData FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<BYTE> thumbnail = Thumbnail();
    const std::string schedule = Utf8ToCp932(kSchedule);
    if (!WriteFile(folder + "/" + SCRAP_THUMBNAIL_NAME, thumbnail.data(), thumbnail.size()) ||
        !WriteFile(folder + "/" + SCRAP_SCHEDULE_NAME, schedule.data(), schedule.size())) {
        std::fprintf(stderr, "MakeScrapData: cannot write into %s\n", folder.c_str());
        return 1;
    }

    CScrapTempFile objects, metadataText, metadataBlock;
    if (!objects.Create("OBJ") || !metadataText.Create("BIX") || !metadataBlock.Create("BIZ"))
        return 1;
    ScrapEngineState& state = ScrapState();
    auto add = [&](DWORD id, WORD type, const CScrapBytes& bytes) {
        DWORD offset = ScrapTell(objects.Handle());
        if (!ScrapWriteAll(objects.Handle(), bytes.Data().data(), DWORD(bytes.Size())))
            return false;
        ScrapAddNode(id, type, objects.Handle(), offset, DWORD(bytes.Size()));
        return true;
    };

    CScrapBytes tree;
    tree.Begin(SCRAP_PAGE_TREE_ID, KVF_TYPE_PAGE_TREE).Tag(KVF_TAG_PAGE_LIST).U16(1).U32(kListPageId);
    tree.Tag(KVF_TAG_OBJECT_END);
    CScrapBytes listPage;
    listPage.Begin(kListPageId, KVF_TYPE_PAGE).Tag(KVF_TAG_CONTAINED_OBJECTS).U16(0);
    listPage.Tag(KVF_TAG_LINK).U32(SCRAP_LIST_PAGE_ATR_ID).Tag(KVF_TAG_PARENT_PAGE_TREE).U32(SCRAP_PAGE_TREE_ID);
    listPage.PlainStream(0, CScrapBytes()).Tag(KVF_TAG_OBJECT_END);
    // The book attributes name the page tree: the reader lays out no page of a book without it.
    CScrapBytes bookAtr;
    bookAtr.Begin(SCRAP_BOOK_ATR_ID, KVF_TYPE_BOOK_ATR).Tag(KVF_TAG_PAGE_TREE).U32(SCRAP_PAGE_TREE_ID);
    bookAtr.Tag(KVF_TAG_OBJECT_END);
    CScrapBytes tocStream;
    tocStream.U32(0);
    CScrapBytes toc;
    toc.Begin(kTocId, KVF_TYPE_TOC).PlainStream(0, tocStream).Tag(KVF_TAG_OBJECT_END);

    bool ok = add(SCRAP_PAGE_TREE_ID, KVF_TYPE_PAGE_TREE, tree) && add(SCRAP_BOOK_ATR_ID, KVF_TYPE_BOOK_ATR, bookAtr) &&
              add(kListPageId, KVF_TYPE_PAGE, listPage) && add(kTocId, KVF_TYPE_TOC, toc);
    state.tocNode = state.objects.size() - 1;
    for (int i = 0; ok && i < 3; ++i) {
        std::vector<BYTE> face = ButtonFace(i);
        CScrapBytes faceBytes;
        faceBytes.Bytes(face.data(), face.size());
        CScrapBytes stream;
        stream.Begin(kButtonStreamIds[i], KVF_TYPE_IMAGE_STREAM).PlainStream(SCRAP_CONTENT_BMP, faceBytes);
        stream.Tag(KVF_TAG_OBJECT_END);
        CScrapBytes image;
        image.Begin(SCRAP_BUTTON_STATE_IDS[i], KVF_TYPE_IMAGE)
            .Tag(KVF_TAG_IMAGE_SOURCE_RECT)
            .U16(0)
            .U16(0)
            .U16(64)
            .U16(24);
        image.Tag(KVF_TAG_IMAGE_SIZE).U16(64).U16(24).Tag(KVF_TAG_DATA_OBJECT).U32(kButtonStreamIds[i]);
        image.Tag(KVF_TAG_OBJECT_END);
        ok = add(kButtonStreamIds[i], KVF_TYPE_IMAGE_STREAM, stream) &&
             add(SCRAP_BUTTON_STATE_IDS[i], KVF_TYPE_IMAGE, image);
    }
    for (const TemplateAttribute& attribute : kAttributes)
        ok = ok && add(attribute.id, attribute.type, AttributeObject(attribute));

    // A fixed date keeps the template the same from build to build; a new scrapbook gets a
    // fresh header of its own day.
    SYSTEMTIME date;
    date.wYear = 2004;
    date.wMonth = 4;
    date.wDay = 1;
    const std::string text = ScrapMetadataText("", date);
    const std::string templatePath = folder + "/" + SCRAP_TEMPLATE_NAME;
    const std::string thumbnailPath = folder + "/" + SCRAP_THUMBNAIL_NAME;
    ok = ok && ScrapWriteAll(metadataText.Handle(), text.data(), DWORD(text.size())) &&
         ScrapSeek(metadataText.Handle(), 0) &&
         ScrapCompressRemaining(metadataText.Handle(), metadataBlock.Handle()) > 0;
    HANDLE thumb = CreateFileA(thumbnailPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = CreateFileA(templatePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = ok && thumb != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
         ScrapWriteFreshBook(out, metadataBlock.Handle(), thumb, SCRAP_KEY_WORD, date);
    if (thumb != INVALID_HANDLE_VALUE)
        CloseHandle(thumb);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!ok) {
        std::fprintf(stderr, "MakeScrapData: cannot write %s\n", templatePath.c_str());
        DeleteFileA(templatePath.c_str());
        return 1;
    }
    return 0;
}
