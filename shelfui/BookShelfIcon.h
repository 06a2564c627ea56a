// A shelf icon above the lists: a bitmap button for one shelf (the PC disk, the PC card or the
// smart shelf) and a drop target at once. It is drawn pressed only while something is dragged
// over it, never by the mouse holding it down; it offers its shelf only while it is visible and
// enabled, and shows only while its shelf exists (the smart shelf also needs the device memory).
#pragma once

#include "shelfui/ListBoxEx.h"

#include "ui/BitmapButtonEx.h"

#include <memory>

class CBookShelf;
class CBookShelfManager;

// Where an icon finds the shelves: the shelf manager, or a stand-in.
class CShelfSource {
public:
    virtual ~CShelfSource() = default;
    // Null for an absent shelf.
    virtual CBookShelf* GetShelf(int index) = 0;
};

class CBookShelfIcon : public CBitmapButtonEx, public CPointedTarget {
public:
    CBookShelfIcon() = default;
    ~CBookShelfIcon() override;

    // An owner-drawn button without text, control id 0, with the shelf's four bitmaps.
    BOOL Create(CWnd* parent, const RECT& rect, int shelfIndex, CBookShelfManager* manager);
    BOOL Create(CWnd* parent, const RECT& rect, int shelfIndex, CShelfSource* shelves);

    // The shelf while the icon is visible and enabled, else null.
    CBookShelf* GetShelf();
    int GetShelfIndex() const { return m_shelfIndex; }
    // SW_SHOW shows the icon only while its shelf exists; the highlight is cleared. Other
    // commands go to the window as they are.
    void ShowIcon(int command);
    // While visible and enabled: highlighted when the screen point lies on the icon.
    void OnDragOver(POINT screenPoint);
    BOOL HitTest(POINT screenPoint) const;
    void ClearDropHighlight() override;
    BOOL IsDropHighlighted() const { return m_dropHighlight; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    BOOL IsOffered() const;
    void RedrawNow();

    std::unique_ptr<CShelfSource> m_ownSource;
    CShelfSource* m_shelves = nullptr;
    int m_shelfIndex = 0;
    BOOL m_dropHighlight = FALSE;
};
