// Fonts as LOGFONT records behind handles, and the toolkit font that shows one.
#include "platform/window/Font.h"

#include "platform/graphics/FontCollection.h"
#include "platform/window/FontQt.h"
#include "platform/window/WindowQt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Keeps each font as a LOGFONT record inside a GDI object and builds a QFont from it only when one
// is asked for. A handle is a pointer to the GdiObject base, so fonts pass through the same
// ObjectOf lookup as the other drawing objects. Heights are kept in device pixels and divided by
// the screen ratio on conversion. The stock GUI font is built once and stands in for a null
// handle, and CFont wraps a handle without ever deleting a stock one.
struct FontObject : winqt::GdiObject {
    LOGFONT lf;
};

// The cast goes through the GdiObject base, mirroring MakeFont. The kind is not checked, so the
// handle must be a font; LogFontOf is the checked route.
FontObject* AsFont(HFONT font) { return static_cast<FontObject*>(reinterpret_cast<winqt::GdiObject*>(font)); }

HFONT MakeFont(const LOGFONT& lf, bool stock)
{
    auto* object = new FontObject;
    object->lf = lf;
    object->stock = stock;
    return reinterpret_cast<HFONT>(static_cast<winqt::GdiObject*>(object));
}

double PrimaryRatio()
{
    winqt::EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

void CopyFace(LOGFONT* lf, const char16_t* face)
{
    // Stops at LF_FACESIZE - 1 characters to leave room for the terminator; a null face gives an
    // empty name.
    size_t n = 0;
    for (; face != nullptr && face[n] != 0 && n + 1 < LF_FACESIZE; ++n)
        lf->lfFaceName[n] = face[n];
    lf->lfFaceName[n] = 0;
}

} // namespace

// Negative, since a LOGFONT gives a character height that way: 9 points are 9 * 96 / 72 = 12, so
// -12 at ratio 1 and -24 at ratio 2.
LONG PointsToPixels(int points) { return -winqt::RoundToInt(points * 96.0 / 72.0 * PrimaryRatio()); }

HFONT CreateFontIndirect(const LOGFONT* font) { return font != nullptr ? MakeFont(*font, false) : nullptr; }

namespace winqt {

const LOGFONT* LogFontOf(void* object)
{
    auto* font = dynamic_cast<FontObject*>(ObjectOf(object));
    return font != nullptr ? &font->lf : nullptr;
}

HGDIOBJ StockGuiFont()
{
    // Built on first use, so its height keeps the primary screen's ratio of that moment.
    static HFONT gui = [] {
        LOGFONT lf;
        lf.lfHeight = PointsToPixels(9);
        lf.lfCharSet = SHIFTJIS_CHARSET;
        CopyFace(&lf, u"MS UI Gothic");
        return MakeFont(lf, true);
    }();
    return reinterpret_cast<HGDIOBJ>(gui);
}

bool IsStockFont(void* font) { return font != nullptr && AsFont(static_cast<HFONT>(font))->stock; }

QFont ToQFont(void* handle, double ratio)
{
    auto font = static_cast<HFONT>(handle);
    if (font == nullptr)
        font = reinterpret_cast<HFONT>(StockGuiFont());
    const LOGFONT& lf = AsFont(font)->lf;
    std::u16string face(lf.lfFaceName);
    std::u16string family = gfx::InstalledFontCollection::AliasTarget(face);
    // An alias wins over a substitute; with neither, the face's own name is left for Qt to match.
    if (family.empty()) {
        int charset = 0;
        if (!gfx::InstalledFontCollection::FindSubstitute(face, &family, &charset))
            family = face;
    }
    QFont q(QString::fromUtf16(family.data(), static_cast<qsizetype>(family.size())));
    // A negative height is taken as it is, a positive one is a cell height of which 85 percent is
    // used: 20 gives 17. Zero becomes 12 device pixels below, and the size never drops under 1.
    LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight * 85 / 100;
    q.setPixelSize(std::max(1, RoundToInt((height != 0 ? height : 12) / ratio)));
    q.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    q.setItalic(lf.lfItalic != 0);
    q.setUnderline(lf.lfUnderline != 0);
    q.setStyleStrategy(lf.lfQuality == 3 ? QFont::NoAntialias : QFont::PreferAntialias);
    return q;
}

SIZE DialogBaseUnits(void* font, double ratio)
{
    QFontMetricsF metrics(ToQFont(font, ratio));
    double width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    return SIZE{std::max(1, RoundToInt(width * ratio)), std::max(1, RoundToInt(metrics.height() * ratio))};
}

} // namespace winqt

CFont* CFont::FromHandle(HFONT font)
{
    if (font == nullptr)
        return nullptr;
    // Temporary objects do not own their fonts.
    struct Temporary {
        CFont font;
        ~Temporary() { font.Detach(); }
    };
    // One wrapper per handle, so asking again gives the same pointer; the map is never destroyed.
    static auto* temporaries = new std::map<HFONT, std::unique_ptr<Temporary>>;
    auto& slot = (*temporaries)[font];
    if (!slot) {
        slot = std::make_unique<Temporary>();
        slot->font.m_hObject = font;
    }
    return &slot->font;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName)
{
    LOGFONT lf;
    lf.lfHeight = -winqt::RoundToInt(pointSize / 10.0 * 96.0 / 72.0 * PrimaryRatio());
    CopyFace(&lf, faceName);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* out) const
{
    return ::GetObject(reinterpret_cast<HGDIOBJ>(m_hObject), sizeof(LOGFONT), out);
}

BOOL CFont::Attach(HFONT font)
{
    if (font == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = font;
    return TRUE;
}

HFONT CFont::Detach()
{
    HFONT font = m_hObject;
    m_hObject = nullptr;
    return font;
}

BOOL CFont::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    HFONT font = m_hObject;
    m_hObject = nullptr;
    // A stock font is shared, so it is only let go here, and FALSE says that nothing was deleted.
    if (AsFont(font)->stock)
        return FALSE;
    return ::DeleteObject(font);
}
