// The class library's GDI objects.
#include "platform/window/GdiObject.h"

#include "platform/window/DC.h"

#include <utility>

// Holds, gives up and deletes the one handle of a wrapper; Attach refuses null and refuses to
// replace a handle already held, so the old one must be detached or deleted first.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (object == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    // Detach empties the member before the deletion, so a second call finds null and returns
    // FALSE.
    return ::DeleteObject(Detach());
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->GetSafeHdc() : nullptr, width, height));
}

SIZE CBitmap::GetSize() const
{
    BITMAP info{};
    return GetBitmap(&info) != 0 ? SIZE{info.bmWidth, info.bmHeight} : SIZE{0, 0};
}
