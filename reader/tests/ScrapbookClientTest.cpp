// The scrapbook client over fakes of the engine call, the facade and the boxes: the result
// table, the question for a full scrapbook and its retry, the guard against a second scrap, the
// cleanup on every way out, the picture made ready and the label.
#include "reader/ScrapbookClient.h"

#include "app/BookManagement.h"
#include "bookfile/KVFFile.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/ByteOrder.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/MessageBox.h"
#include "reader/MakeImage.h"
#include "scrapbook/ScrapConvertBitmap.h"
#include "scrapbook/ScrapResult.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exercises CScrapbookClient from a request to its result, with the outside world replaced by
// FakeServices, which scripts the engine's results and the user's answer and logs calls, boxes,
// panel and wait cursor. A test sets the script, runs ScrapRange or ScrapImage, then compares the
// log and checks that nothing of the scrap is left active. TitledReader supplies the book whose
// title becomes the label. The client in progress is visible through ScrapCurrentClient, state
// shared between clients, which is why the cleanup is checked so often. The picture tests also
// compare the BMP bytes that reach the engine.
class FakeFacade : public IBookManagementFacade {
public:
    tag_MgrContentsTbl* GetCurrentBook() override { return nullptr; }
    CBookShelf* GetCurrentShelf() override { return nullptr; }
    CKVFBookmark* GetStartBookmark() override { return nullptr; }
    void SetCurrentBook(tag_MgrContentsTbl*, CBookShelf*, CKVFBookmark*) override {}
    CString* GetBookPath(CString* out) override { return out; }
    CString* GetAnnotationPath(CString* out) override { return out; }
    CString* GetTitle(CString* out) override { return out; }
    int TouchLastRead() override { return 0; }
    void AddToBookmarkHistory(const CKVFBookmark*) override {}
    BOOL FindBookById(const WCHAR*, tag_MgrContentsTbl**, CBookShelf**) override { return FALSE; }
    BOOL GetBookPathById(const WCHAR*, CString*) override { return FALSE; }
    void RefreshScrapbook() override { ++refreshes; }
    BOOL CreateNewScrapbook() override
    {
        // Counted before the outcome is known, so a failed creation shows up as one attempt too.
        ++creates;
        return createSucceeds;
    }

    int refreshes = 0;
    int creates = 0;
    BOOL createSucceeds = TRUE;
};

struct EngineCall {
    std::u16string label;
    DWORD labelBytes;
    DWORD pageId, startBlock, startOffset, endBlock, endOffset;
    std::vector<BYTE> picture; // empty for a range
    // Whether the panel was open at the moment of the call.
    bool panelShown;
};

class FakeServices : public IScrapbookClientServices {
public:
    int AddScrap(const char16_t* label, DWORD labelBytes, DWORD pageId, DWORD startBlockId, DWORD startOffset,
                 DWORD endBlockId, DWORD endOffset, const ScrapPicture* picture) override
    {
        // labelBytes counts bytes and a UTF-16 unit takes two, so half of it is the length; no
        // terminator is relied on.
        EngineCall call{std::u16string(label, labelBytes / 2),
                        labelBytes,
                        pageId,
                        startBlockId,
                        startOffset,
                        endBlockId,
                        endOffset,
                        {},
                        panelOpen};
        // Copies the bytes, so that a test can compare them after the client and its picture are
        // gone.
        if (picture != nullptr)
            call.picture.assign(picture->bytes, picture->bytes + picture->length);
        // Recorded before the result is chosen, so a call that throws is logged as well, and
        // calls.size() below is at least 1.
        calls.push_back(call);
        currentDuringCall.push_back(ScrapCurrentClient());
        if (engine)
            return engine(calls.size());
        // With two results, call 1 takes index 0, call 2 index 1, and call 3 gets min(3, 2) - 1 =
        // 1, the last one again. With no script the scrap counts as added.
        return results.empty() ? SCRAP_KEPT_ADDED : results[std::min(calls.size(), results.size()) - 1];
    }
    IBookManagementFacade* Facade() override { return haveFacade ? &facade : nullptr; }
    int ShowMessage(UINT stringId, UINT type) override
    {
        boxes.push_back(stringId);
        types.push_back(type);
        panelDuringBox.push_back(panelOpen);
        // Runs while the box counts as open, which lets a test start a second request from inside
        // it.
        if (onBox)
            onBox(stringId);
        // The mask strips the icon and default button bits, so the question is recognised whatever
        // its decoration.
        if ((type & MB_TYPEMASK) == MB_YESNO)
            return answer;
        return IDOK;
    }
    void ShowPanel() override
    {
        panelOpen = true;
        ++panelsShown;
    }
    void RemovePanel() override { panelOpen = false; }
    void BeginWaitCursor() override { ++waitDepth; }
    void RestoreWaitCursor() override { ++restores; }
    void EndWaitCursor() override { --waitDepth; }

    // The engine's results, call by call (the last one repeats), or a function of the call's number.
    std::vector<int> results;
    // Gets the number of the call, counted from 1, and takes precedence over results when set.
    std::function<int(size_t)> engine;
    int answer = IDNO;
    std::function<void(UINT)> onBox;
    FakeFacade facade;
    bool haveFacade = true;

    std::vector<EngineCall> calls;
    // What ScrapCurrentClient() returned during each engine call, in step with calls.
    std::vector<CScrapSourceClient*> currentDuringCall;
    std::vector<UINT> boxes;
    std::vector<UINT> types;
    std::vector<bool> panelDuringBox;
    bool panelOpen = false;
    int panelsShown = 0;
    // Begins minus ends; 0 after a scrap means that they balanced.
    int waitDepth = 0;
    int restores = 0;
};

// A reader with a book header and a title, and no file.
class TitledReader {
public:
    explicit TitledReader(const std::u16string* title)
    {
        m_header = std::make_unique<tagKVFBookHeader>();
        if (title != nullptr) {
            // Without a title no metadata object is made, which differs from a title that is
            // empty.
            m_header->xmlInfo = new CKVFXMLInfo;
            m_header->xmlInfo->Title = CKVFString(title->c_str(), int(title->size()));
        }
        reader.m_pBookHeader = m_header.get();
    }
    // m_header is declared after reader and is therefore destroyed first. Clearing the pointer
    // keeps the reader's destructor from seeing a header that no longer exists.
    ~TitledReader() { reader.m_pBookHeader = nullptr; }
    CKVFReader reader;

private:
    std::unique_ptr<tagKVFBookHeader> m_header;
};

class ScrapbookClientTest : public testing::Test {
protected:
    // What must hold after any way out of a scrap: no current client, panel closed, wait cursor
    // released.
    void ExpectAllEnded()
    {
        EXPECT_EQ(ScrapCurrentClient(), nullptr);
        EXPECT_FALSE(services.panelOpen);
        EXPECT_EQ(services.waitDepth, 0);
    }
    int Range()
    {
        // The client lives only for this call, while services stays behind for the checks.
        CScrapbookClient client(&book.reader, &services);
        return client.ScrapRange(100, 101, 6, 102, 14);
    }

    // Must stay ahead of book, whose initializer reads it.
    const std::u16string title = u"吾輩は猫である";
    TitledReader book{&title};
    FakeServices services;
};

TEST_F(ScrapbookClientTest, EachResultShowsItsBoxAndOnlyAKeptScrapRefreshesTheShelf)
{
    const UINT warning = MB_OK | MB_ICONEXCLAMATION;
    struct Case {
        int result;
        UINT box; // 0: none
        UINT type;
    } cases[] = {
        {SCRAP_KEPT_NEW, 5017, MB_OK | MB_ICONINFORMATION},
        {SCRAP_KEPT_ADDED, 5017, MB_OK | MB_ICONINFORMATION},
        {SCRAP_CLIENT_NO_NEW_SCRAPBOOK, 0, 0},
        {SCRAP_WRITE_FAILED, 6415, warning},
        {SCRAP_NO_ROOT, 6010, warning},
        {SCRAP_NO_DATA_ROOM, 6407, warning},
        {SCRAP_SOURCE_REFUSED, 6408, warning},
        // A full temporary volume or a failed swap has its own message and never the question.
        {SCRAP_NO_ROOM_OR_SWAP, 6415, warning},
        {SCRAP_DAMAGED, 6409, warning},
        {SCRAP_NOT_SCRAPBOOK, 6409, warning},
        {SCRAP_CANNOT_OPEN, 6409, warning},
        {0, 6405, warning},
        {-7, 6405, warning},
        {SCRAP_CLIENT_BUSY, 6405, warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Assigns into the same object, so its address stays valid while the logs and the script
        // start empty.
        services = FakeServices();
        services.results = {c.result};
        EXPECT_EQ(c.result, Range());
        ASSERT_EQ(services.calls.size(), 1u);
        EXPECT_TRUE(services.calls[0].panelShown);
        EXPECT_EQ(services.currentDuringCall[0] != nullptr, true);
        EXPECT_EQ(services.boxes, c.box != 0 ? std::vector<UINT>{c.box} : std::vector<UINT>{});
        if (c.box != 0) {
            EXPECT_EQ(services.types[0], c.type);
            // The panel has to be gone before a box opens.
            EXPECT_FALSE(services.panelDuringBox[0]);
        }
        // Results 1 and 2 refresh the scrapbook once, the others not at all. Creating a new one
        // belongs to the full scrapbook's question and must not happen here.
        EXPECT_EQ(services.facade.refreshes, c.result == 1 || c.result == 2 ? 1 : 0);
        EXPECT_EQ(services.facade.creates, 0);
        ExpectAllEnded();
    }
    // The range and the label reach the engine as given.
    const EngineCall& call = services.calls[0];
    EXPECT_EQ(call.label, title);
    // The title has 7 UTF-16 units, so 14 bytes.
    EXPECT_EQ(call.labelBytes, title.size() * 2);
    EXPECT_EQ((std::vector<DWORD>{call.pageId, call.startBlock, call.startOffset, call.endBlock, call.endOffset}),
              (std::vector<DWORD>{100, 101, 6, 102, 14}));
    EXPECT_TRUE(call.picture.empty());
}

TEST_F(ScrapbookClientTest, AFullScrapbookAsksAndYesKeepsTheScrapInANewOneWhileNoChangesNothing)
{
    // In the "yes" row the first call returns SCRAP_FULL, box 5016 asks, a scrapbook is created,
    // and the second call returns SCRAP_KEPT_NEW with box 5017 and one refresh. In "full again"
    // the second SCRAP_FULL does not ask once more: the result becomes 0 with box 6405, so there
    // is a single retry. Without a facade, or when creation fails, the question is the only box
    // and the engine is not called again.
    struct Case {
        const char* what;
        int answer;
        std::vector<int> results;
        BOOL createSucceeds;
        bool haveFacade;
        int expected;
        std::vector<UINT> boxes;
        size_t calls;
        int creates;
        int refreshes;
    } cases[] = {
        {"yes", IDYES, {SCRAP_FULL, SCRAP_KEPT_NEW}, TRUE, true, SCRAP_KEPT_NEW, {5016, 5017}, 2, 1, 1},
        {"no", IDNO, {SCRAP_FULL}, TRUE, true, SCRAP_FULL, {5016, 6406}, 1, 0, 0},
        {"full again", IDYES, {SCRAP_FULL, SCRAP_FULL}, TRUE, true, 0, {5016, 6405}, 2, 1, 0},
        {"no room in the retry",
         IDYES,
         {SCRAP_FULL, SCRAP_NO_ROOM_OR_SWAP},
         TRUE,
         true,
         SCRAP_NO_ROOM_OR_SWAP,
         {5016, 6415},
         2,
         1,
         0},
        {"no new scrapbook", IDYES, {SCRAP_FULL}, FALSE, true, SCRAP_CLIENT_NO_NEW_SCRAPBOOK, {5016}, 1, 1, 0},
        {"no facade", IDYES, {SCRAP_FULL}, TRUE, false, SCRAP_CLIENT_NO_NEW_SCRAPBOOK, {5016}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services = FakeServices();
        services.answer = c.answer;
        services.results = c.results;
        services.facade.createSucceeds = c.createSucceeds;
        services.haveFacade = c.haveFacade;
        EXPECT_EQ(c.expected, Range());
        EXPECT_EQ(services.boxes, c.boxes);
        // The second button, No, is the default, so pressing Enter does not create a scrapbook.
        EXPECT_EQ(services.types[0], UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
        EXPECT_EQ(services.calls.size(), c.calls);
        EXPECT_EQ(services.facade.creates, c.creates);
        EXPECT_EQ(services.facade.refreshes, c.refreshes);
        if (c.calls == 2) {
            // The retry keeps the same scrap, under the panel again, the wait cursor back.
            EXPECT_EQ(services.calls[1].label, services.calls[0].label);
            EXPECT_EQ(services.calls[1].startOffset, services.calls[0].startOffset);
            EXPECT_TRUE(services.calls[1].panelShown);
            EXPECT_EQ(services.restores, 1);
        }
        ExpectAllEnded();
    }
}

TEST_F(ScrapbookClientTest, ASecondRequestWhileABoxIsOpenIsRefusedAndTouchesNothing)
{
    FakeServices second;
    std::vector<int> nested;
    services.onBox = [&](UINT) {
        // A different client with services of its own: the guard spans clients and is not kept per
        // object.
        CScrapbookClient other(&book.reader, &second);
        nested.push_back(other.ScrapRange(1, 2, 3, 4, 5));
        gfx::Bitmap* none = nullptr;
        // A null picture would otherwise give SCRAP_CANNOT_OPEN and a box. Here the busy result
        // comes back with no box, so the guard is tested before the picture.
        nested.push_back(other.ScrapImage(1, none));
        // The running scrap is still the current one.
        EXPECT_NE(ScrapCurrentClient(), nullptr);
        // The refused requests must not release the wait cursor of the scrap still running.
        EXPECT_EQ(services.waitDepth, 1);
    };
    services.results = {SCRAP_KEPT_ADDED};
    EXPECT_EQ(SCRAP_KEPT_ADDED, Range());
    EXPECT_EQ(nested, (std::vector<int>{SCRAP_CLIENT_BUSY, SCRAP_CLIENT_BUSY}));
    // The refusal comes before any engine call, box, panel or wait cursor.
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(second.boxes.empty());
    EXPECT_EQ(second.panelsShown, 0);
    EXPECT_EQ(second.waitDepth, 0);
    ExpectAllEnded();
}

TEST_F(ScrapbookClientTest, AnExceptionFromTheEngineStillEndsTheScrap)
{
    services.engine = [](size_t) -> int { throw std::runtime_error("engine"); };
    // The exception passes through to the caller unchanged, and the cleanup happens on its way
    // out.
    EXPECT_THROW(Range(), std::runtime_error);
    ExpectAllEnded();
    // Nothing is left that would refuse the next scrap.
    services.engine = nullptr;
    EXPECT_EQ(SCRAP_KEPT_ADDED, Range());
}

TEST_F(ScrapbookClientTest, TheLabelIsTheTitleClampedTo0xFFFEBytesAndAnUntitledBookKeepsAnEmptyOne)
{
    // 40000 units would be 80000 bytes; the limit of 0xFFFE bytes leaves the first 32767 units.
    const std::u16string longTitle(40000, u'本');
    const std::u16string empty;
    struct Case {
        const char* what;
        const std::u16string* title; // null: no metadata at all
        DWORD bytes;
    } cases[] = {
        {"no metadata", nullptr, 0},
        {"empty title", &empty, 0},
        {"40000 units", &longTitle, 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TitledReader reader(c.title);
        FakeServices fake;
        CScrapbookClient client(&reader.reader, &fake);
        EXPECT_EQ(SCRAP_KEPT_ADDED, client.ScrapRange(1, 2, 0, 2, 4));
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].labelBytes, c.bytes);
        EXPECT_EQ(fake.calls[0].label, c.title != nullptr ? c.title->substr(0, c.bytes / 2) : u"");
        EXPECT_EQ(fake.boxes, std::vector<UINT>{5017});
    }
    // 32767 units are exactly 0xFFFE bytes. One more would be 0x10000, which no longer fits in 16
    // bits, so the size stays at the limit.
    EXPECT_EQ(ScrapLabelBytes(32767), 0xFFFEu);
    EXPECT_EQ(ScrapLabelBytes(32768), 0xFFFEu);
    EXPECT_EQ(ScrapLabelBytes(0x8000 + 3), 0xFFFEu); // never wrapped to 6 in 16 bits
}

TEST_F(ScrapbookClientTest, WithoutABookHeaderNothingIsKeptOrShown)
{
    CKVFReader reader;
    CScrapbookClient client(&reader, &services);
    // A result of its own, returned without a box, so the caller is the only one to learn of it.
    EXPECT_EQ(SCRAP_CLIENT_NO_BOOK_HEADER, client.ScrapRange(1, 2, 0, 2, 4));
    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(services.boxes.empty());
    ExpectAllEnded();
}

// The pixel of a 32-bit BMP file, rows bottom-up.
DWORD BmpPixel(const std::vector<BYTE>& bmp, int x, int y)
{
    // In a BMP file the width stands at byte 18, the height at 22 and the offset of the pixel data
    // at 10, all little-endian.
    const int width = int(LoadLE32(&bmp[18]));
    const int height = int(LoadLE32(&bmp[22]));
    // Rows of 4-byte pixels need no padding. In a 600 x 800 picture, pixel (0, 0) is in the last
    // stored row: 799 * 600 * 4 = 1917600 bytes after the start of the pixel data.
    return LoadLE32(&bmp[LoadLE32(&bmp[10]) + 4 * (size_t(height - 1 - y) * width + x)]);
}

std::unique_ptr<gfx::Bitmap> Filled(int width, int height, gfx::ARGB colour)
{
    std::unique_ptr<gfx::Bitmap> bitmap = gfx::Bitmap::Create(width, height);
    bitmap->Clear(colour);
    return bitmap;
}

TEST(ScrapPictureTest, FitsIntoTheScrapbooksPictureSizeAtTheTopLeft)
{
    struct Case {
        // The smaller of 600 / width and 800 / height scales both sides. For 1200 x 800 that is
        // 0.5, giving 600 x 400; 300 x 400 is enlarged to 600 x 800. A zero or negative side is
        // refused, with 0 x 0 as the drawn size.
        int width, height;
        BOOL fits;
        int drawnWidth, drawnHeight;
    } cases[] = {
        {600, 800, TRUE, 600, 800},  {1200, 1600, TRUE, 600, 800}, {600, 1600, TRUE, 300, 800},
        {1200, 800, TRUE, 600, 400}, {300, 400, TRUE, 600, 800},   {0, 0, FALSE, 0, 0},
        {0, 800, FALSE, 0, 0},       {600, 0, FALSE, 0, 0},        {-600, 800, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        int w = 0, h = 0;
        EXPECT_EQ(c.fits, FitScrapPicture(c.width, c.height, &w, &h));
        EXPECT_EQ(c.drawnWidth, w);
        EXPECT_EQ(c.drawnHeight, h);
    }
}

TEST_F(ScrapbookClientTest, APictureReachesTheEngineAsA600x800Bmp)
{
    const gfx::ARGB red = 0xFFFF0000;
    {
        SCOPED_TRACE("600 x 800 unchanged");
        std::unique_ptr<gfx::Bitmap> page = Filled(600, 800, red);
        // One odd pixel away from the centre, so a flipped or shifted picture would not match.
        page->SetPixel(5, 7, 0xFF00FF00);
        CMakeImage expected(*page, MAKE_IMAGE_BMP);
        const BYTE* bytes = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(expected.GetBytes(&bytes, &length));
        CScrapbookClient client(&book.reader, &services);
        EXPECT_EQ(SCRAP_KEPT_ADDED, client.ScrapImage(77, page.get()));
        ASSERT_EQ(services.calls.size(), 1u);
        // A picture that already has the right size must arrive byte for byte as CMakeImage
        // encodes it.
        EXPECT_EQ(services.calls[0].picture, std::vector<BYTE>(bytes, bytes + length));
        EXPECT_EQ(services.calls[0].pageId, 77u);
        EXPECT_EQ(services.calls[0].label, title);
    }
    struct Case {
        int width, height;
        int drawnWidth; // the picture stands in columns 0 to drawnWidth - 1, full height
    } cases[] = {{1200, 1600, 600}, {600, 1600, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        services = FakeServices();
        std::unique_ptr<gfx::Bitmap> page = Filled(c.width, c.height, red);
        CScrapbookClient client(&book.reader, &services);
        EXPECT_EQ(SCRAP_KEPT_ADDED, client.ScrapImage(77, page.get()));
        ASSERT_EQ(services.calls.size(), 1u);
        const std::vector<BYTE>& bmp = services.calls[0].picture;
        // 54 bytes are the file header of 14 plus the info header of 40, so the fixed offsets read
        // below exist.
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(LoadLE32(&bmp[18]), 600u);
        EXPECT_EQ(LoadLE32(&bmp[22]), 800u);
        EXPECT_EQ(LoadLE16(&bmp[28]), 32);
        // The bytes are stored blue, green, red, alpha, so a little-endian read gives the same
        // ARGB value that the page was filled with.
        EXPECT_EQ(BmpPixel(bmp, 0, 0), red);
        EXPECT_EQ(BmpPixel(bmp, c.drawnWidth / 2, 400), red);
        // Close to the lower right corner of the drawn part, one pixel in from its last column and
        // row.
        EXPECT_EQ(BmpPixel(bmp, c.drawnWidth - 2, 798), red);
        if (c.drawnWidth < 600) {
            // For 600 x 1600 the picture fills columns 0 to 299; what lies to the right of it must
            // have alpha 0.
            EXPECT_EQ(BmpPixel(bmp, c.drawnWidth + 1, 400) >> 24, 0u);
            EXPECT_EQ(BmpPixel(bmp, 599, 0) >> 24, 0u);
        }
        // The engine's conversion takes it.
        ScrapBitmap converted;
        // 0 means success; the converted bitmap is then released by ScrapFreeBitmap.
        EXPECT_EQ(0, ScrapConvertBitmap(ScrapPicture{DWORD(bmp.size()), bmp.data(), SCRAP_CONTENT_BMP}, &converted));
        ScrapFreeBitmap(&converted);
    }
    {
        SCOPED_TRACE("no picture");
        services = FakeServices();
        CScrapbookClient client(&book.reader, &services);
        // A null picture ends before the engine is called, yet the user still gets a box, the one
        // also shown when the engine itself returns SCRAP_CANNOT_OPEN.
        EXPECT_EQ(SCRAP_CANNOT_OPEN, client.ScrapImage(77, nullptr));
        EXPECT_TRUE(services.calls.empty());
        EXPECT_EQ(services.boxes, std::vector<UINT>{6409});
        ExpectAllEnded();
    }
}

} // namespace
