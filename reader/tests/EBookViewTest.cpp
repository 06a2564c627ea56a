// A real reader frame and view on builder books, offscreen: opening with and without a
// bookmark, the screen-size check, open failures, the jump target, background failures while a
// box is open, full screen, the partial-zoom view and page turns; and the pictures of the window.
#include "ReaderFixture.h"

#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFReader.h"
#include "platform/Exception.h"
#include "reader/PanePair.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"

namespace {

class EBookViewTest : public ReaderFixture {};

TEST_F(EBookViewTest, OpensOnTheCoverWithoutABookmark)
{
    struct Case {
        const char* what;
        BOOL leftToRight;
    };
    for (const Case& c : {Case{"vertical", FALSE}, Case{"horizontal", TRUE}}) {
        SCOPED_TRACE(c.what);
        CEBookDoc* doc = Open(WriteBook(std::string(c.what) + ".kvf", c.leftToRight));
        ASSERT_NE(doc, nullptr);
        CEBookView* view = View();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Utf16ToUtf8(doc->GetTitle()), "読書の本");
        EXPECT_EQ(view->IsPageProgressionRight(), c.leftToRight);
        EXPECT_EQ(view->GetPaneManager().GetMode(), VIEW_MODE_COVER);
        EXPECT_FALSE(view->IsPageModeActive());
        EXPECT_EQ(view->GetActiveController(), view->GetMainController());
        // The first page is drawn into slot 0: on the right of a vertical book, the left of a
        // horizontal one.
        CKVFBmpMemManager* manager = view->GetDrawingManager();
        EXPECT_EQ(manager->m_panes[0], c.leftToRight ? view->GetLeftPagePane() : view->GetRightPagePane());
        CRect rect;
        view->GetRightPagePane()->GetWindowRect(&rect);
        view->ScreenToClient(&rect);
        EXPECT_EQ(RECT(rect), view->GetRightPageRect());
        // The cover and the information page stand in the page areas; the pages wait.
        EXPECT_FALSE(view->GetRightPagePane()->IsWindowVisible());
        EXPECT_FALSE(view->GetLeftPagePane()->IsWindowVisible());
        EXPECT_EQ(view->GetDisplayScale(), 10000);
        EXPECT_TRUE(view->IsFullScreen());
        EXPECT_EQ(Frame()->GetStyle() & WS_CAPTION, 0u);
        EXPECT_TRUE(m_boxes.texts.empty());
        CloseReader();
    }
}

// The reader window as it shows, for a person to look at (with KVF_READER_PNG_DIR set), and
// the desk's own pixels: grey desk, frame, gutter, both edge stacks and the shadow.
TEST_F(EBookViewTest, PicturesOfTheWindow)
{
    struct Case {
        const char* name;
        DWORD width, height;
        BOOL zoomMode;
    };
    const Case cases[] = {
        {"reader-1280x1024", 1280, 1024, FALSE},
        {"reader-1024x600", 1024, 600, FALSE},
        {"reader-partial-zoom", 1280, 1024, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReportedDisplaySize(c.width, c.height);
        ASSERT_NE(Open(WriteBook(std::string(c.name) + ".kvf", FALSE)), nullptr);
        CEBookView* view = View();
        if (c.zoomMode)
            Command(ID_ZOOM_MODE);
        EXPECT_EQ(view->IsZoomMode(), c.zoomMode);
        PumpFor(100);
        std::unique_ptr<gfx::Bitmap> shown = CaptureWindowPicture(Frame()->m_hWnd);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Width(), int(c.width));
        EXPECT_EQ(shown->Height(), int(c.height));
        SavePicture(Frame()->m_hWnd, c.name);
        const RECT left = view->GetLeftPageRect();
        const RECT right = view->GetRightPageRect();
        auto pixel = [&](int x, int y) {
            gfx::ARGB colour = 0;
            shown->GetPixel(x, y, &colour);
            return colour;
        };
        EXPECT_EQ(pixel(2, 2), 0xFF707078u) << "the desk";
        EXPECT_EQ(pixel(left.left - 1, (left.top + left.bottom) / 2), 0xFF303030u) << "the frame";
        EXPECT_EQ(pixel((left.left + right.right) / 2, left.bottom + 1), 0xFF32323Au) << "the shadow";
        EXPECT_NE(pixel((left.right + right.left) / 2, left.top + 10), 0xFF707078u) << "the gutter";
        const SEdgeStackRects& stacks = view->GetEdgeStacks();
        ASSERT_TRUE(stacks.shown);
        EXPECT_EQ(pixel(stacks.left.right, left.top + 10), 0xFFC3C3C3u);
        EXPECT_EQ(pixel(stacks.right.left, right.top + 10), 0xFFC3C3C3u);
        // The panel stands centred below the pages, inside the window.
        CRect panel;
        view->GetControlPanel()->GetWindowRect(&panel);
        view->ScreenToClient(&panel);
        EXPECT_LE(std::abs(panel.left + panel.right - int(c.width)), 1);
        EXPECT_GE(panel.top, left.bottom + 2);
        EXPECT_LE(panel.bottom, int(c.height));
        CloseReader();
    }
}

} // namespace
