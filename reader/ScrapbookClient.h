// The reader window's way into the scrapbook engine: one client per scrap keeps a picture of a
// page or a text range of the open book, tells the user how it went, and offers a new scrapbook
// when the old one is full. While its scrap runs the client's source half is the engine's current
// scrap source, its way back to the book and the guard against a second scrap.
#pragma once

#include "platform/Types.h"
#include "scrapbook/ScrapSource.h"

#include <memory>

class CKVFReader;
class CWnd;
class IBookManagementFacade;
struct ScrapPicture;

namespace gfx {
class Bitmap;
}

// Results of the client beyond the engine's.
inline constexpr int SCRAP_CLIENT_BUSY = -100; // another scrap runs
inline constexpr int SCRAP_CLIENT_NO_NEW_SCRAPBOOK = -101; // no new scrapbook was made
inline constexpr int SCRAP_CLIENT_NO_BOOK_HEADER = -2;
inline constexpr int SCRAP_CLIENT_NO_LABEL = -4; // no memory for the label

// The side of the picture the scrapbook keeps.
inline constexpr int SCRAP_PICTURE_WIDTH = 600;
inline constexpr int SCRAP_PICTURE_HEIGHT = 800;

// The strings the client shows.
enum ScrapClientString : UINT {
    IDS_SCRAP_FULL_ASK_NEW = 5016,
    IDS_SCRAP_KEPT = 5017,
    IDS_SCRAP_KEEPING = 5018,
    IDS_SCRAP_SETTINGS_DAMAGED = 6010,
    IDS_SCRAP_INTERRUPTED = 6405,
    IDS_SCRAP_NOT_OPENED = 6406,
    IDS_SCRAP_NO_ROOM = 6407,
    IDS_SCRAP_SOURCE_REFUSED = 6408,
    IDS_SCRAP_BOOK_DAMAGED = 6409,
    IDS_SCRAP_CANNOT_KEEP = 6415,
};

// What the client does outside itself: the engine, the bookshelf, boxes, the waiting panel and
// the wait cursor. The program's own is made by ScrapbookWindowServices; tests give fakes.
class IScrapbookClientServices {
public:
    virtual ~IScrapbookClientServices() = default;
    virtual int AddScrap(const char16_t* label, DWORD labelBytes, DWORD pageId, DWORD startBlockId, DWORD startOffset,
                         DWORD endBlockId, DWORD endOffset, const ScrapPicture* picture) = 0;
    // Null when the program has installed none.
    virtual IBookManagementFacade* Facade() = 0;
    // The answer (IDYES, IDOK ...).
    virtual int ShowMessage(UINT stringId, UINT type) = 0;
    // The panel that says a scrap is being kept; removing it when none is shown does nothing.
    virtual void ShowPanel() = 0;
    virtual void RemovePanel() = 0;
    virtual void BeginWaitCursor() = 0;
    // Puts the wait cursor back after a box took it away.
    virtual void RestoreWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// The program's services: ScrapAdd, the installed facade, the program's boxes, the panel as a
// child of owner's top-level window (of the main window when owner is null).
std::unique_ptr<IScrapbookClientServices> ScrapbookWindowServices(CWnd* owner);

// Where a picture of width x height is drawn in the scrapbook's 600 x 800 picture: scaled by the
// larger of its ratios to that size, at the top left. FALSE for a side that is not positive.
BOOL FitScrapPicture(int width, int height, int* drawnWidth, int* drawnHeight);

// The label of a scrap: the title's units and their byte count, at most 0xFFFE (the first 32767
// units of a longer title).
DWORD ScrapLabelBytes(int titleUnits);

class CScrapbookClient {
public:
    // Services null: the program's, with the panel under the main window.
    explicit CScrapbookClient(CKVFReader* reader, IScrapbookClientServices* services = nullptr);
    ~CScrapbookClient();
    CScrapbookClient(const CScrapbookClient&) = delete;
    CScrapbookClient& operator=(const CScrapbookClient&) = delete;

    // A picture of the page: a ScrapResult, or -100 while another scrap runs (nothing touched,
    // nothing shown), -1 for a missing or empty picture, -2 when the book has no book header, -4
    // when the label cannot be had, 0 when the picture cannot be encoded. The result is shown.
    int ScrapImage(DWORD pageId, const gfx::Bitmap* image);
    // A text range of the page, from (startBlockId, startOffset) to (endBlockId, endOffset), the
    // offsets in bytes into each block's text; results as ScrapImage.
    int ScrapRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset);

    // The box for a result, and its answer (0 when none is shown).
    int ShowResult(int result);

    CScrapSourceClient& Source() { return m_source; }

private:
    struct Request;
    int Run(const Request& request);
    int CallEngine(const Request& request, const char16_t* label, DWORD labelBytes);
    int RetryWithNewScrapbook(const Request& request, const char16_t* label, DWORD labelBytes);

    CKVFReader* m_reader;
    CScrapSourceClient m_source;
    std::unique_ptr<IScrapbookClientServices> m_ownServices;
    IScrapbookClientServices* m_services;
};
