// The scrapbook client: the picture made ready for the engine, the label, the engine call, the
// result shown and the retry with a new scrapbook.
#include "reader/ScrapbookClient.h"

#include "app/BookManagement.h"
#include "bookfile/KVFFile.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/MessageBox.h"
#include "reader/MakeImage.h"
#include "scrapbook/ScrapConvertBitmap.h"
#include "scrapbook/ScrapResult.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Carries one scrap from the reader window to the engine and tells the user how it ended.
// ScrapImage and ScrapRange only fill a Request; Run turns away a second scrap, readies the
// picture and the label, calls the engine through CallEngine and shows the result. A full
// scrapbook answered with Yes leads to one more engine call, on a new scrapbook. The label and the
// picture's bytes belong to Run and are lent to both calls, while CScrapRunGuard undoes the panel,
// the wait cursor and the current source when Run leaves.
constexpr DWORD kMaxLabelBytes = 0xFFFE;

// Ends what a running scrap holds on every way out, an exception's included.
class CScrapRunGuard {
public:
    CScrapRunGuard(CScrapSourceClient& source, IScrapbookClientServices& services)
        : m_source(source),
          m_services(services)
    {
        // From here ScrapCurrentClient is not null, which is what Run tests to turn away a second
        // scrap.
        ScrapSetCurrentClient(&m_source);
    }
    ~CScrapRunGuard()
    {
        // Clears the current client only while it is still this one, so that another's
        // registration is not wiped.
        if (ScrapCurrentClient() == &m_source)
            ScrapSetCurrentClient(nullptr);
        // Run's returns for a missing book header or label rely on this call; on the other paths
        // the panel is already gone and removing it again does nothing.
        m_services.RemovePanel();
        m_services.EndWaitCursor();
    }
    CScrapRunGuard(const CScrapRunGuard&) = delete;
    CScrapRunGuard& operator=(const CScrapRunGuard&) = delete;

private:
    CScrapSourceClient& m_source;
    IScrapbookClientServices& m_services;
};

// The image in the scrapbook's picture size: itself when it has that size, else a new bitmap
// into which it is drawn scaled at the top left. Null when it cannot be made.
const gfx::Bitmap* PictureOfScrapSize(const gfx::Bitmap& image, std::unique_ptr<gfx::Bitmap>* made)
{
    // Handed back without a copy, so the caller's bitmap must outlive the use of the result.
    if (image.Width() == SCRAP_PICTURE_WIDTH && image.Height() == SCRAP_PICTURE_HEIGHT)
        return &image;
    int width = 0, height = 0;
    if (!FitScrapPicture(image.Width(), image.Height(), &width, &height))
        return nullptr;
    *made = gfx::Bitmap::Create(SCRAP_PICTURE_WIDTH, SCRAP_PICTURE_HEIGHT);
    if (!*made)
        return nullptr;
    gfx::Graphics graphics(made->get());
    graphics.SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
    graphics.DrawImage(image, gfx::RectF{0, 0, float(width), float(height)},
                       gfx::RectF{0, 0, float(image.Width()), float(image.Height())});
    // The new bitmap belongs to *made; the pointer is good only as long as that owner.
    return made->get();
}

} // namespace

// The larger ratio is the divisor, so neither side passes its limit and the proportions stay. 1200
// x 1000 has ratios 2.0 and 1.25 and is drawn 600 x 500; 300 x 200 has 0.5 and 0.25 and grows to
// 600 x 400. On FALSE the outputs are left unset.
BOOL FitScrapPicture(int width, int height, int* drawnWidth, int* drawnHeight)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    const float scale =
        std::max(float(width) / float(SCRAP_PICTURE_WIDTH), float(height) / float(SCRAP_PICTURE_HEIGHT));
    *drawnWidth = int(float(width) / scale);
    *drawnHeight = int(float(height) / scale);
    return TRUE;
}

DWORD ScrapLabelBytes(int titleUnits)
{
    if (titleUnits <= 0)
        return 0;
    // Two bytes to a UTF-16 unit, doubled as DWORD so that the largest int still fits. 40000 units
    // would take 80000 bytes and are cut to 65534; the limit is even, so no unit is split.
    return std::min<DWORD>(DWORD(titleUnits) * 2, kMaxLabelBytes);
}

// What one scrap asks for. For a range, image and record stay null, and the null record is passed
// to the engine as no picture; for a picture the block fields stay 0. Neither pointer is owned.
struct CScrapbookClient::Request {
    DWORD pageId = 0;
    DWORD startBlockId = 0, startOffset = 0, endBlockId = 0, endOffset = 0;
    bool picture = false;
    const gfx::Bitmap* image = nullptr;
    const ScrapPicture* record = nullptr; // set once the picture is encoded
};

CScrapbookClient::CScrapbookClient(CKVFReader* reader, IScrapbookClientServices* services)
    : m_reader(reader),
      m_source(reader),
      m_services(services)
{
    // Services passed in are not owned and must outlive the client; m_ownServices is filled only
    // when none are given.
    if (m_services == nullptr) {
        m_ownServices = ScrapbookWindowServices(nullptr);
        m_services = m_ownServices.get();
    }
}

CScrapbookClient::~CScrapbookClient() = default;

int CScrapbookClient::ScrapImage(DWORD pageId, const gfx::Bitmap* image)
{
    Request request;
    request.pageId = pageId;
    request.picture = true;
    request.image = image;
    return Run(request);
}

int CScrapbookClient::ScrapRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset)
{
    Request request;
    request.pageId = pageId;
    request.startBlockId = startBlockId;
    request.startOffset = startOffset;
    request.endBlockId = endBlockId;
    request.endOffset = endOffset;
    return Run(request);
}

int CScrapbookClient::Run(const Request& given)
{
    // Message boxes serve messages, so a second request may come while one runs: it leaves
    // everything of the running one as it is.
    if (ScrapCurrentClient() != nullptr)
        return SCRAP_CLIENT_BUSY;
    // Begun only after the busy test, so a refused request leaves no wait cursor to end; the guard
    // below ends this one.
    m_services->BeginWaitCursor();
    m_services->ShowPanel();
    CScrapRunGuard guard(m_source, *m_services);

    // A copy, because record is filled in below.
    Request request = given;
    std::unique_ptr<gfx::Bitmap> scaled;
    // The record holds only a pointer to the bytes GetBytes hands out, so the encoder is kept at
    // this scope until after a retry.
    std::unique_ptr<CMakeImage> encoded;
    ScrapPicture record;
    if (request.picture) {
        if (request.image == nullptr || request.image->Width() <= 0 || request.image->Height() <= 0) {
            // Taken down before the box, or the panel would still say the scrap is being kept
            // behind it.
            m_services->RemovePanel();
            ShowResult(SCRAP_CANNOT_OPEN);
            return SCRAP_CANNOT_OPEN;
        }
        const gfx::Bitmap* picture = PictureOfScrapSize(*request.image, &scaled);
        if (picture != nullptr)
            encoded = std::make_unique<CMakeImage>(*picture, MAKE_IMAGE_BMP);
        const BYTE* bytes = nullptr;
        DWORD length = 0;
        // A null encoder means that no bitmap of the scrap size could be made; it ends like a
        // failed encoding.
        if (encoded == nullptr || !encoded->GetBytes(&bytes, &length)) {
            m_services->RemovePanel();
            ShowResult(0);
            return 0;
        }
        record.length = length;
        record.bytes = bytes;
        record.contentType = SCRAP_CONTENT_BMP;
        request.record = &record;
    }

    if (m_reader == nullptr || m_reader->m_pBookHeader == nullptr)
        return SCRAP_CLIENT_NO_BOOK_HEADER;
    const CKVFXMLInfo* info = m_reader->m_pBookHeader->xmlInfo;
    // A book without XML information gets an empty label, not an error.
    const int titleUnits = info != nullptr ? info->Title.GetLength() : 0;
    const DWORD labelBytes = ScrapLabelBytes(titleUnits);
    // One unit more than the title for the closing zero: 5 units give 10 bytes and room for 6. The
    // nothrow form makes lack of memory a result instead of an exception.
    std::unique_ptr<char16_t[]> label(new (std::nothrow) char16_t[labelBytes / 2 + 1]);
    if (!label)
        return SCRAP_CLIENT_NO_LABEL;
    // A count above 0 also proves that info is not null.
    if (labelBytes > 0)
        std::memcpy(label.get(), info->Title.GetString(), labelBytes);
    // The closing zero is not counted in labelBytes.
    label[labelBytes / 2] = 0;

    int result = CallEngine(request, label.get(), labelBytes);
    m_services->RemovePanel();
    const int answer = ShowResult(result);
    // The guard still holds the source as current during the retry, so other scraps stay refused
    // and the engine finds the same source.
    if (answer == IDYES && result == SCRAP_FULL) {
        result = RetryWithNewScrapbook(request, label.get(), labelBytes);
        ShowResult(result);
    }
    return result;
}

// Both the first try and the retry come through here, so the bookshelf is refreshed after either
// one keeps a scrap.
int CScrapbookClient::CallEngine(const Request& request, const char16_t* label, DWORD labelBytes)
{
    const int result = m_services->AddScrap(label, labelBytes, request.pageId, request.startBlockId,
                                            request.startOffset, request.endBlockId, request.endOffset, request.record);
    if (result == SCRAP_KEPT_NEW || result == SCRAP_KEPT_ADDED) {
        if (IBookManagementFacade* facade = m_services->Facade())
            facade->RefreshScrapbook();
    }
    return result;
}

int CScrapbookClient::RetryWithNewScrapbook(const Request& request, const char16_t* label, DWORD labelBytes)
{
    // Has its own begin and end, nested in the pair Run and its guard hold.
    m_services->BeginWaitCursor();
    // Stands when there is no facade or it makes no scrapbook; ShowResult then shows no box.
    int result = SCRAP_CLIENT_NO_NEW_SCRAPBOOK;
    IBookManagementFacade* facade = m_services->Facade();
    if (facade != nullptr && facade->CreateNewScrapbook()) {
        m_services->RestoreWaitCursor();
        m_services->ShowPanel();
        result = CallEngine(request, label, labelBytes);
        // Full again at once: an error, not a second question.
        if (result == SCRAP_FULL)
            result = 0;
        m_services->RemovePanel();
    }
    m_services->EndWaitCursor();
    return result;
}

int CScrapbookClient::ShowResult(int result)
{
    const UINT warning = MB_OK | MB_ICONEXCLAMATION;
    switch (result) {
    case SCRAP_KEPT_NEW:
    case SCRAP_KEPT_ADDED:
        return m_services->ShowMessage(IDS_SCRAP_KEPT, MB_OK | MB_ICONINFORMATION);
    case SCRAP_CLIENT_NO_NEW_SCRAPBOOK:
        return 0;
    case SCRAP_WRITE_FAILED:
    // -5 is a full temporary volume or a failed swap, never a full scrapbook: asking for a new
    // one here would turn the scrapbook into a regular book for a disk fault.
    case SCRAP_NO_ROOM_OR_SWAP:
        return m_services->ShowMessage(IDS_SCRAP_CANNOT_KEEP, warning);
    case SCRAP_NO_ROOT:
        return m_services->ShowMessage(IDS_SCRAP_SETTINGS_DAMAGED, warning);
    case SCRAP_NO_DATA_ROOM:
        return m_services->ShowMessage(IDS_SCRAP_NO_ROOM, warning);
    case SCRAP_SOURCE_REFUSED:
        return m_services->ShowMessage(IDS_SCRAP_SOURCE_REFUSED, warning);
    case SCRAP_FULL: {
        // No is the default button, so a hasty Enter does not replace the scrapbook.
        const int answer =
            m_services->ShowMessage(IDS_SCRAP_FULL_ASK_NEW, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        if (answer != IDYES)
            m_services->ShowMessage(IDS_SCRAP_NOT_OPENED, warning);
        // The answer to the question, not to the notice after it, since Run decides on the retry
        // by it.
        return answer;
    }
    case SCRAP_DAMAGED:
    case SCRAP_NOT_SCRAPBOOK:
    case SCRAP_CANNOT_OPEN:
        return m_services->ShowMessage(IDS_SCRAP_BOOK_DAMAGED, warning);
    default:
        return m_services->ShowMessage(IDS_SCRAP_INTERRUPTED, warning);
    }
}
