// The bookshelf's selectors: CCustomizedComboBox, the view-kind selector, an owner-drawn drop-down
// list whose items are static texts (multibyte code page) given as item data, with a face of skin
// bitmaps (normal, hover, disabled) drawn off-screen in one blit; CImageComboBox, the shelf
// selector, whose items show a picture (and a highlighted one) and carry a value.
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/GdiObject.h"

#include <memory>

// Which face a selector shows.
enum class ComboFace { Normal, Hover, Disabled, Plain };

class CCustomizedComboBox : public CComboBox {
public:
    CCustomizedComboBox() = default;
    ~CCustomizedComboBox() override;

    // A drop-down list of owner-drawn fixed items; the rectangle's height is the opened list's.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, int itemHeight);
    // The insets of the item area and the face bitmaps (0: none). The hover bitmap is taken only
    // with a normal one, the disabled one only with a hover one.
    void SetSkin(int left, int top, int right, int bottom, UINT normal, UINT hover, UINT disabled);
    // The face of a state: hover while enabled, focused, closed and under the cursor, disabled
    // while disabled, each when its bitmap exists; else the normal bitmap, or the plain face
    // without one.
    ComboFace ChooseFace(BOOL enabled, BOOL focused, BOOL open, BOOL cursorOver) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    // Paints one item into its area: the class's look of an item.
    virtual void PaintContent(CDC* dc, const RECT& area, int index, DWORD_PTR data, BOOL highlighted);
    BOOL IsCursorOver() const;

private:
    void PaintFace(CDC* dc, const RECT& window, int index, DWORD_PTR data, BOOL highlighted);

    int m_itemHeight = 16;
    RECT m_insets{0, 0, 0, 0};
    std::unique_ptr<CBitmap> m_normal;
    std::unique_ptr<CBitmap> m_hover;
    std::unique_ptr<CBitmap> m_disabled;
};

class CImageComboBox : public CCustomizedComboBox {
public:
    CImageComboBox() = default;
    ~CImageComboBox() override;

    // Appends an item; the bitmaps stay the caller's. The new item's index.
    int AddImageItem(CBitmap* normal, CBitmap* highlighted, int value);
    // The selected item's value, or -1 when nothing is selected.
    int GetSelectedValue() const;

    void DeleteItem(LPDELETEITEMSTRUCT item) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void PaintContent(CDC* dc, const RECT& area, int index, DWORD_PTR data, BOOL highlighted) override;

private:
    // The list does not tell of its items when its window goes: their records are freed here.
    void FreeRecords();

    struct ImageItem {
        CBitmap* highlighted;
        CBitmap* normal;
        int value;
    };
};
