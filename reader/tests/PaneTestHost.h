// What the pane tests share: a reader view stand-in hosted in a plain frame (the view window the
// panes are children of, recording the commands and context menus posted to it and passing the
// keys typed on a pane's buttons back to the pane, as the reader view does), and builder books
// with metadata and a table of contents.
#pragma once

#include "ReaderWindowTest.h"
#include "bookfile/KVFReader.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/DocView.h"
#include "reader/ReaderPaneHost.h"
#include "tests/support/PagedBookWriter.h"

#include <memory>
#include <string>
#include <vector>

struct JumpRecord {
    DWORD pageId;
    DWORD objectId;
};

class PaneTestView : public CView, public IReaderPaneHost {
public:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || message == WM_CONTEXTMENU)
            posted.push_back(RecordedMessage{message, wParam, lParam});
        if (message == WM_KEYDOWN && keyTarget != nullptr && keyTarget->m_hWnd != nullptr)
            keyTarget->PostMessage(WM_KEYDOWN, wParam, lParam);
        return CView::WindowProc(message, wParam, lParam);
    }
    // The command ids posted to the view, in order.
    std::vector<UINT> Commands() const
    {
        std::vector<UINT> ids;
        for (const RecordedMessage& m : posted)
            if (m.message == WM_COMMAND)
                ids.push_back(LOWORD(m.wParam));
        return ids;
    }

    // IEBookView
    int GetDisplayScale() const override { return zoom; }
    int ShowWaitSign(SHORT) override { return 0; }
    BOOL ScreenHasBookmark(const SRenderLocation*) override { return FALSE; }
    // IEBookViewServices
    CWnd* GetViewWindow() override { return this; }
    void ApplyPanelMask(DWORD mask) override
    {
        if (mask != 0)
            panelMask = mask;
    }
    BOOL IsAntialiasingOn() override { return TRUE; }
    BOOL DispatchCommand(const MSG*) override { return FALSE; }
    BOOL CancelWaitSign(BOOL) override { return TRUE; }
    BOOL IsSearchOpen() override { return FALSE; }
    BOOL IsQuotationMode() override { return FALSE; }
    void ShowZoomLevel() override {}
    BOOL IsPageProgressionRight() override { return FALSE; }
    CScreenViewManager* GetActiveController() override { return nullptr; }
    BOOL IsPageModeActive() override { return FALSE; }
    DWORD GetFurthestReadPage() override { return 0; }
    void SetFurthestReadPage(DWORD) override {}
    void SyncMainController(CScreenViewManager*) override {}
    void UpdateSlider() override {}
    BOOL ClosePopupPanes() override { return FALSE; }
    BOOL OpenPopupPanes(CWnd*, const RECT*, const _SVMStatus*) override { return FALSE; }
    void ForgetPreviousMode() override {}
    void UpdatePanelMask() override {}
    BOOL SetJumpTarget(tag_MgrContentsTbl*, CBookShelf*) override { return FALSE; }
    // IReaderPaneHost
    CKVFReader* GetReader() const override { return reader; }
    DWORD GetPanelMask() const override { return panelMask; }
    BOOL HasLastPosition() override { return hasLastPosition; }
    BOOL HasMemos() override { return hasMemos; }
    void OpenAtLastPosition() override { ++lastPositionOpened; }
    BOOL GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider) override
    {
        positions.push_back({value, maximum});
        (void)fromSlider;
        return goToPositionResult;
    }
    void ShowPages() override { ++pagesShown; }
    void JumpToObject(DWORD pageId, DWORD objectId) override { jumps.push_back({pageId, objectId}); }
    BOOL RenderPageThumbnail(gfx::Bitmap* target, int width, int height) override
    {
        thumbnailSizes.push_back({width, height});
        if (thumbnailColour == 0)
            return FALSE;
        target->Clear(thumbnailColour);
        return TRUE;
    }

    int zoom = 10000;
    CKVFReader* reader = nullptr;
    DWORD panelMask = 0x7FFF;
    BOOL hasLastPosition = FALSE;
    BOOL hasMemos = FALSE;
    BOOL goToPositionResult = TRUE;
    int lastPositionOpened = 0;
    int pagesShown = 0;
    std::vector<std::pair<DWORD, DWORD>> positions;
    std::vector<JumpRecord> jumps;
    std::vector<SIZE> thumbnailSizes;
    // 0: no page is laid out.
    gfx::ARGB thumbnailColour = 0;
    CWnd* keyTarget = nullptr;
    std::vector<RecordedMessage> posted;
};

// A frame whose active view is the stand-in; the frame deletes the view with itself.
struct PaneTestFrame {
    CFrameWnd* frame = new CFrameWnd;
    PaneTestView* view = new PaneTestView;

    explicit PaneTestFrame(int width = 1300, int height = 900)
    {
        EXPECT_TRUE(frame->CreateEx(0, nullptr, u"reader", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height,
                                    nullptr, nullptr));
        EXPECT_TRUE(
            view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), frame, AFX_IDW_PANE_FIRST));
        frame->SetActiveView(view, FALSE);
    }
    ~PaneTestFrame() { frame->DestroyWindow(); }
    PaneTestFrame(const PaneTestFrame&) = delete;
    PaneTestFrame& operator=(const PaneTestFrame&) = delete;
};

// The page area a pane stands in at the zoom: 600 x 800 reference pixels.
inline CRect PaneRect(int zoom = 10000, int left = 20, int top = 20)
{
    return CRect(left, top, left + MulDiv(600, zoom, 10000), top + MulDiv(800, zoom, 10000));
}

inline constexpr DWORD kTocObjectId = 900;

// A one-page book with the metadata and, when entries are given, a table of contents.
struct PaneTestBook {
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;

    explicit PaneTestBook(const BookMetadata& metadata, const std::vector<TocEntry>& toc = {})
    {
        book.builder.metadata = metadata;
        PagedBookWriter writer(book.builder);
        writer.Page({writer.TextBlock(Utf16Bytes(u"本文"))});
        writer.Finish();
        if (!toc.empty()) {
            ObjectWriter object(kTocObjectId, KVF_TYPE_TOC);
            object.Stream(TocStream(toc));
            book.Add(object);
            book.builder.bookHeader.tocObjectId = kTocObjectId;
        }
        reader = book.Open();
    }
};

// The metadata of the books the pictures show.
inline BookMetadata RichMetadata()
{
    BookMetadata m;
    m.title = "吾輩は猫である・夏目漱石が明治三十八年から雑誌ホトトギスに連載した長編小説の全編を収める決定版";
    m.author = "夏目漱石";
    m.label = "ほととぎす文庫";
    m.categories = {"日本文学", "近代小説", "三番目の分類"};
    m.classifications = {"小説", "明治"};
    m.page = "512";
    m.bookId = "NEKO000001";
    m.freeText = "中学校の英語教師苦沙弥先生の家に飼われている猫の目から、人間の愚かさや滑稽さを風刺的に描いた"
                 "作品。猫の名前はまだない。";
    return m;
}

// n entries labelled "第k章 ..." with page ids 100 + k and object ids 200 + k.
inline std::vector<TocEntry> NumberedEntries(int n)
{
    std::vector<TocEntry> entries;
    for (int k = 0; k < n; ++k) {
        std::u16string label = u"第" + std::u16string(1, static_cast<char16_t>(u'０' + (k + 1) % 10)) + u"章　";
        label += (k % 3 == 0)   ? u"吾輩は猫である"
                 : (k % 3 == 1) ? u"名前はまだ無い"
                                : u"どこで生れたかとんと見当がつかぬ";
        entries.push_back(TocEntry{static_cast<DWORD>(100 + k), static_cast<DWORD>(200 + k), label});
    }
    return entries;
}

// Whether every pixel of the row span is the colour.
inline bool RowIs(const gfx::Bitmap& bitmap, int y, int fromX, int toX, gfx::ARGB colour)
{
    for (int x = fromX; x < toX; ++x) {
        gfx::ARGB pixel = 0;
        bitmap.GetPixel(x, y, &pixel);
        if (pixel != colour)
            return false;
    }
    return true;
}

// Whether any pixel of the rectangle differs from the colour.
inline bool AnyPixelNot(const gfx::Bitmap& bitmap, const RECT& r, gfx::ARGB colour)
{
    for (int y = r.top; y < r.bottom; ++y)
        if (!RowIs(bitmap, y, r.left, r.right, colour))
            return true;
    return false;
}
