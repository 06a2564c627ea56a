// A shelf icon of the bookshelf view: a 77 x 48 bitmap button that stands for one shelf (the PC
// disk, the PC card or the smart shelf) and takes drops of books. It stays hidden while its shelf
// is absent, whatever the panels ask; a drag over it shows it in its selected picture.
#pragma once

#include "shelfui/ListBoxEx.h"

#include "ui/BitmapButtonEx.h"

class CBookShelfManager;

inline constexpr int kShelfIconWidth = 77;
inline constexpr int kShelfIconHeight = 48;

class CBookShelfIcon : public CBitmapButtonEx, public CPointedTarget {
public:
    CBookShelfIcon() = default;
    ~CBookShelfIcon() override;

    // Bitmaps in the order normal, selected, focused, disabled.
    BOOL Create(CWnd* parent, int shelfIndex, CBookShelfManager* manager, UINT id, const UINT bitmaps[4]);
    // Shows the icon when show is TRUE and its shelf exists; hides it otherwise.
    void ShowIcon(BOOL show);
    int GetShelfIndex() const { return m_shelfIndex; }
    BOOL IsShelfPresent() const;
    // Shown, enabled and under the screen point.
    BOOL IsTargetAt(POINT screen) const;
    // A drag at the screen point: the icon shows itself selected while the point is over it.
    void OnDragOver(POINT screen);
    BOOL IsHighlighted() const { return m_highlighted; }

    void ClearDropHighlight() override;

private:
    int m_shelfIndex = -1;
    CBookShelfManager* m_manager = nullptr;
    BOOL m_highlighted = FALSE;
};
