// Category rows: CTagItem shows a user category of the shelf (not owned) or a group the book list
// made for one fill (owned, freed with the row); CFixedTagItem holds its own copy of a user
// category, so it stays whole after the shelf's category is deleted.
#pragma once

#include "shelfui/ListItem.h"

class CTag;
class CTemporaryEditBox;
class CTemporaryEditBoxListener;
class CUserTag;
class CWnd;

class CTagItem : public CListItem {
public:
    explicit CTagItem(CTag* category);
    ~CTagItem() override;

    // Category rows of either class are of one kind.
    BOOL IsSameKind(const CListItem* other) const override;
    void Draw(int left, int top, int right, int bottom, CDC* dc) override;
    void DrawPlain(int left, int top, int right, int bottom, CDC* dc) override;

    // Binds the row to another category, or to none, and decides anew whether the row owns it. A
    // user category it showed stays with the shelf; a group it owned is freed.
    void SetTag(CTag* category);
    CTag* GetTag() const { return m_category; }
    BOOL IsUserCategory() const { return m_isUserCategory; }
    BOOL IsExpanded() const { return m_expanded; }
    void SetExpanded(BOOL expanded) { m_expanded = expanded; }
    // The category's book count; 0 without a category.
    int GetBookCount() const;
    // The rename box over the row's rectangle (client coordinates of parent), with the row's
    // colours, its name selected for editing, 16 characters at most; null when it cannot be made.
    CTemporaryEditBox* CreateRenameEdit(CWnd* parent, RECT row, CTemporaryEditBoxListener* listener);

protected:
    // The category row painter: the box filled, the name centred, the frame.
    void PaintBox(int left, int top, int right, int bottom, CDC* dc, COLORREF text, COLORREF fill) const;
    // The copy a CFixedTagItem makes is owned although it is a user category.
    void TakeOwnership() { m_isUserCategory = FALSE; }

private:
    BOOL m_expanded = FALSE;
    BOOL m_isUserCategory = FALSE;
    CTag* m_category = nullptr;
};

class CFixedTagItem : public CTagItem {
public:
    // Copies the source's name, id and order with an empty book list.
    explicit CFixedTagItem(const CUserTag* source);

    void Draw(int left, int top, int right, int bottom, CDC* dc) override;

    WORD GetId() const { return m_id; }
    // The source's book count when the row was made.
    int GetCountAtCreation() const { return m_countAtCreation; }

private:
    int m_countAtCreation;
    WORD m_id;
};
