// Scrapping from a real reader window on builder books, with the real engine working in a test
// folder: the right page, the left page and a text range chosen in quotation mode kept in the
// scrapbook, which then opens in the reader with the button held off; a full scrapbook turned into
// a regular book and the scrap kept in a new one; the search's hold on the button; and the
// pictures of the waiting panel and of the kept page.
#include "ReaderFixture.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "page/RenderScreen.h"
#include "platform/ByteOrder.h"
#include "reader/ScrapbookClient.h"
#include "reader/ViewCtrlDlg.h"
#include "render/RenderContainer.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapRegularBook.h"
#include "scrapbook/tests/ScrapTestSupport.h"

namespace {

// The reader's facade, with the scrapbook's side of the bookshelf: a full scrapbook becomes a
// regular book as the shelf makes it.
class ScrapFacade : public IBookManagementFacade {
public:
    explicit ScrapFacade(RecordingFacade& shelf) : m_shelf(shelf) {}
    tag_MgrContentsTbl* GetCurrentBook() override { return m_shelf.GetCurrentBook(); }
    CBookShelf* GetCurrentShelf() override { return m_shelf.GetCurrentShelf(); }
    CKVFBookmark* GetStartBookmark() override { return m_shelf.GetStartBookmark(); }
    void SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* start) override
    {
        m_shelf.SetCurrentBook(record, shelf, start);
    }
    CString* GetBookPath(CString* out) override { return m_shelf.GetBookPath(out); }
    CString* GetAnnotationPath(CString* out) override { return m_shelf.GetAnnotationPath(out); }
    CString* GetTitle(CString* out) override { return m_shelf.GetTitle(out); }
    int TouchLastRead() override { return m_shelf.TouchLastRead(); }
    void AddToBookmarkHistory(const CKVFBookmark* bookmark) override { m_shelf.AddToBookmarkHistory(bookmark); }
    BOOL FindBookById(const WCHAR* id, tag_MgrContentsTbl** record, CBookShelf** shelf) override
    {
        return m_shelf.FindBookById(id, record, shelf);
    }
    BOOL GetBookPathById(const WCHAR* id, CString* path) override { return m_shelf.GetBookPathById(id, path); }
    void RefreshScrapbook() override { ++refreshes; }
    BOOL CreateNewScrapbook() override
    {
        char path[MAX_PATH] = {};
        const BOOL made = ScrapMakeRegularBook(nullptr, path, nullptr, livePath.c_str()) == 0;
        if (made)
            regularBooks.push_back(path);
        return made;
    }

    std::string livePath;
    int refreshes = 0;
    std::vector<std::string> regularBooks;

private:
    RecordingFacade& m_shelf;
};

// Answers Yes to the question, OK to the rest; keeps the texts.
class ScrapBoxes : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        EndMessageBox(box.Buttons() == MB_YESNO ? IDYES : MessageBoxAnswers(box.type).front());
    }
    std::vector<std::string> texts;
};

// The engine's check entry takes a picture of the reader while the waiting panel is up.
HWND g_pictureFrame = nullptr;
std::unique_ptr<gfx::Bitmap> g_duringScrap;
std::u16string g_panelText;
int CheckAndPicture(DWORD id)
{
    if (g_pictureFrame != nullptr && g_duringScrap == nullptr) {
        g_duringScrap = CaptureWindowPicture(g_pictureFrame);
        // The panel is the frame's topmost child.
        if (HWND top = ::GetWindow(g_pictureFrame, GW_CHILD))
            g_panelText = CWnd::FromHandle(top)->GetWindowText();
    }
    return ScrapSourceCallbacks.checkObject(id);
}
const ScrapSourceCallbackTable kPicturingSource = {CheckAndPicture, ScrapSourceCallbacks.openObject,
                                                   ScrapSourceCallbacks.readBytes, ScrapSourceCallbacks.releaseObject,
                                                   ScrapSourceCallbacks.getKeyWord};

std::vector<CRenderCharactor*> Glyphs(CRenderScreen* screen)
{
    std::vector<CRenderCharactor*> out;
    SRenderWalk walk;
    screen->BeginItemWalk(walk);
    while (CRenderItem* item = screen->NextWalkItem(walk))
        if (CRenderCharactor* glyph = AsGlyph(item))
            out.push_back(glyph);
    return out;
}

class EBookViewScrapTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        m_engine = std::make_unique<ScrapTestEnvironment>();
        ScrapRegisterSourceCallbacks(nullptr); // the reader's own book is the source
        m_scrapFacade.livePath = m_engine->LivePath();
        CAppEnvironment::Instance()->SetFacade(&m_scrapFacade);
        SetMessageBoxObserver(&m_scrapBoxes);
    }
    void TearDown() override
    {
        CloseReader();
        ScrapRegisterSourceCallbacks(nullptr);
        g_pictureFrame = nullptr;
        g_duringScrap.reset();
        m_engine.reset();
        ReaderFixture::TearDown();
    }
    CScrapButton* Button() { return View()->GetScrapButton(); }
    // Clicks a glyph of the page pane as the mouse does.
    void ClickGlyph(CContentsView* pane, const CRenderCharactor* glyph)
    {
        const RECT& r = glyph->m_hitRect;
        const SRatio& z = View()->GetMainController()->m_displayZoom;
        const LPARAM at = MAKELPARAM(MulDiv((r.left + r.right) / 2, z.num, z.den * 7200),
                                     MulDiv((r.top + r.bottom) / 2, z.num, z.den * 7200));
        pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        pane->SendMessage(WM_LBUTTONUP, 0, at);
    }
    // Pages of text, one screen each.
    std::string WriteTextBook(const std::string& name)
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = 0x0100 | 0x35;
        PagedBookWriter writer(builder);
        for (int i = 0; i < 4; ++i)
            writer.Page({writer.TextBlock(
                Utf16Bytes(u"吾輩は猫である。名前はまだ無い。第" + Utf8ToUtf16(std::to_string(i + 1)) + u"頁。"))});
        writer.Finish();
        const std::string path = m_folder.File(name);
        builder.WriteTo(path);
        return path;
    }
    std::vector<std::string> Kept(size_t count) { return std::vector<std::string>(count, StringText(5017)); }

    std::unique_ptr<ScrapTestEnvironment> m_engine;
    ScrapFacade m_scrapFacade{m_facade};
    ScrapBoxes m_scrapBoxes;
};

TEST_F(EBookViewScrapTest, PagesAndARangeAreKeptAndTheScrapbookOpensWithTheButtonHeldOff)
{
    ASSERT_NE(Open(WriteTextBook("source.kvf")), nullptr);
    ReadFromTheBeginning(); // books without a bookmark open on the cover
    CEBookView* view = View();
    CScrapButton* button = Button();
    ASSERT_NE(button, nullptr);
    CRect rect;
    button->GetWindowRect(&rect);
    view->ScreenToClient(&rect);
    CRect panel;
    view->GetControlPanel()->GetWindowRect(&panel);
    view->ScreenToClient(&panel);
    EXPECT_EQ(RECT(rect), RECT(CRect(panel.left - 65, panel.top + 16, panel.left - 10, panel.top + 71)));
    EXPECT_TRUE(button->IsWindowVisible());
    EXPECT_TRUE(button->IsWindowEnabled());

    // The right page, with a picture of the waiting panel over the reader.
    g_pictureFrame = Frame()->m_hWnd;
    ScrapRegisterSourceCallbacks(&kPicturingSource);
    Command(ID_SCRAP_RIGHT_PAGE);
    ScrapRegisterSourceCallbacks(nullptr);
    ASSERT_NE(g_duringScrap, nullptr);
    EXPECT_EQ(g_panelText, u"Retaining in the scrapbook ...");
    if (const char* folder = std::getenv("KVF_READER_PNG_DIR"))
        g_duringScrap->SavePng(std::string(folder) + "/scrap-keeping-panel.png");
    EXPECT_EQ(m_scrapBoxes.texts, Kept(1));
    EXPECT_TRUE(FileExists(m_engine->LivePath()));
    EXPECT_EQ(m_scrapFacade.refreshes, 1);
    EXPECT_FALSE(view->IsQuotationMode());
    EXPECT_EQ(button->m_machine.m_state, SCRAP_BUTTON_NORMAL);
    EXPECT_EQ(ScrapCurrentClient(), nullptr);
    EXPECT_TRUE(view->IsWindowEnabled()) << "the panel's hold on the frame ended";

    Command(ID_SCRAP_LEFT_PAGE);
    EXPECT_EQ(m_scrapBoxes.texts, Kept(2));

    // A range in quotation mode: the panel offers the page buttons and Close only.
    const DWORD mask = view->GetPanelMask();
    Command(ID_QUOTATION);
    EXPECT_TRUE(view->IsQuotationMode());
    EXPECT_TRUE(view->CancelWaitSign(FALSE));
    CScreenViewManager* controller = view->GetMainController();
    EXPECT_EQ(controller->m_mode, 3u);
    EXPECT_EQ(view->GetPanelMask(), mask & 0x4003);
    // The book's first page stands left of a blank: the pair's second screen, in the left pane.
    ASSERT_NE(controller->SecondScreen(), nullptr);
    const std::vector<CRenderCharactor*> glyphs = Glyphs(controller->SecondScreen());
    ASSERT_GT(glyphs.size(), 6u);
    ClickGlyph(view->GetLeftPagePane(), glyphs[1]);
    ClickGlyph(view->GetLeftPagePane(), glyphs[5]);
    SavePicture(Frame()->m_hWnd, "scrap-quotation-selected");
    // The range's end ends the mode and keeps the range.
    PumpUntil([&] { return m_scrapBoxes.texts.size() == 3; });
    EXPECT_EQ(m_scrapBoxes.texts, Kept(3));
    EXPECT_FALSE(view->IsQuotationMode());
    EXPECT_EQ(controller->m_mode, 0u);
    EXPECT_EQ(view->GetPanelMask(), mask);
    EXPECT_EQ(m_scrapFacade.refreshes, 3);
    EXPECT_EQ(button->m_machine.m_state, SCRAP_BUTTON_NORMAL);

    // The button's release ends a mode without a range: nothing is kept.
    Command(ID_QUOTATION);
    ClickGlyph(view->GetLeftPagePane(), Glyphs(controller->SecondScreen()).at(2));
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    button->SendMessage(WM_LBUTTONUP, 0, 0);
    PumpUntil([&] { return controller->m_mode == 0; });
    EXPECT_FALSE(view->IsQuotationMode());
    EXPECT_EQ(controller->m_mode, 0u);
    EXPECT_EQ(view->GetPanelMask(), mask);
    EXPECT_EQ(m_scrapBoxes.texts.size(), 3u);
    CloseReader();

    // The scrapbook opens in the reader; its button stays off whatever the pages say.
    ASSERT_NE(Open(m_engine->LivePath()), nullptr);
    EXPECT_TRUE(Doc()->IsScrapbook());
    ASSERT_NE(Button(), nullptr);
    EXPECT_FALSE(Button()->IsWindowEnabled());
    View()->ShowPages();
    EXPECT_FALSE(Button()->IsWindowEnabled());
    Command(ID_SCRAP);
    EXPECT_EQ(m_scrapBoxes.texts.size(), 3u);
    ExpectOpensWithTheReader(m_engine->LivePath());
    PumpFor(50);
    SavePicture(Frame()->m_hWnd, "scrapbook-list-page");

    // The picture pages follow the list page; the second holds the left page, with its text.
    const std::vector<BYTE> file = ReadWholeFile(m_engine->LivePath());
    std::vector<DWORD> picturePages;
    for (const Entry& entry : Table(file))
        if (entry.id != kScrapbookListPage && LoadLE16(&file[entry.offset + 6]) == KVF_TYPE_PAGE)
            picturePages.push_back(entry.id);
    ASSERT_EQ(picturePages.size(), 2u);
    SRenderLocation at{};
    at.pageId = picturePages[1];
    ASSERT_TRUE(View()->GetMainController()->JumpToLocation(at));
    PumpFor(100);
    SavePicture(Frame()->m_hWnd, "scrapbook-kept-picture");
    std::unique_ptr<gfx::Bitmap> shown = CaptureWindowPicture(Frame()->m_hWnd);
    ASSERT_NE(shown, nullptr);
    int dark = 0;
    for (const RECT& page : {View()->GetRightPageRect(), View()->GetLeftPageRect()})
        for (int y = page.top; y < page.bottom; y += 3)
            for (int x = page.left; x < page.right; x += 3) {
                gfx::ARGB colour = 0;
                shown->GetPixel(x, y, &colour);
                dark += (colour & 0xFF) < 0x40 ? 1 : 0;
            }
    EXPECT_GT(dark, 50) << "the kept page's text shows";
}

TEST_F(EBookViewScrapTest, AFullScrapbookBecomesARegularBookAndTheScrapIsKeptInANewOne)
{
    Scrapbook(0xFF6D, SCRAP_MAX_OBJECTS + 1).WriteTo(m_engine->LivePath());
    ASSERT_NE(Open(WriteBook("source.kvf", FALSE)), nullptr);
    ReadFromTheBeginning(); // books without a bookmark open on the cover
    Command(ID_SCRAP_RIGHT_PAGE);
    EXPECT_EQ(m_scrapBoxes.texts, (std::vector<std::string>{StringText(5016), StringText(5017)}));
    ASSERT_EQ(m_scrapFacade.regularBooks.size(), 1u);
    EXPECT_TRUE(FileExists(m_scrapFacade.regularBooks[0]));
    EXPECT_LT(Table(ReadWholeFile(m_engine->LivePath())).size(), size_t(SCRAP_MAX_OBJECTS));
    EXPECT_EQ(m_scrapFacade.refreshes, 1);
}

TEST_F(EBookViewScrapTest, TheSearchAndAWaitSignHoldTheButtonOff)
{
    ASSERT_NE(Open(WriteBook("source.kvf", FALSE)), nullptr);
    ReadFromTheBeginning(); // books without a bookmark open on the cover
    CEBookView* view = View();
    ASSERT_TRUE(Button()->IsWindowEnabled());
    view->SetSearchLock(FALSE);
    EXPECT_FALSE(Button()->IsWindowEnabled());
    EXPECT_EQ(view->GetPanelMask() & ~kCompactPanelBit, 0u);
    // Pages shown again during the search do not give it back.
    view->ShowPages();
    EXPECT_FALSE(Button()->IsWindowEnabled());
    Command(ID_SCRAP);
    EXPECT_TRUE(m_scrapBoxes.texts.empty());
    view->SetSearchLock(TRUE);
    EXPECT_TRUE(Button()->IsWindowEnabled());

    // A shown wait sign holds scraps off; its end gives them back.
    EXPECT_TRUE(view->CanScrap());
    view->ShowWaitSign(-1);
    PumpFor(20);
    EXPECT_FALSE(view->CanScrap());
    view->CancelWaitSign(TRUE);
    PumpFor(20);
    EXPECT_TRUE(view->CanScrap());
}

} // namespace
