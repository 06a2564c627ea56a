// CRenderContainer: a parts item that owns an ordered list of child items, with the generic
// tree operations (add, remove, draw in order, hit test, the depth-first walk, finding the item
// at a reading position); and its two branches, CRenderBlock and CRenderKoma.
#pragma once

#include "platform/Collections.h"
#include "render/Ratio.h"
#include "render/RenderItem.h"

#include <vector>

struct SRenderLocation;

// The caller-owned state of a depth-first walk over the leaves of a container.
struct SRenderWalk {
    struct Level {
        const CRenderContainer* container;
        POSITION position;
    };
    std::vector<Level> stack;
};

class CRenderContainer : public CRenderParts {
public:
    ~CRenderContainer() override;

    // Draws the children in order, stopping at the first negative accumulated status; then
    // the range decorations that end at the container.
    DWORD Draw(DWORD flags) override;
    CRenderWindow* HitTest(POINT point, int mode) override;
    int GetCentreOffset() override;
    CRenderParts* FindEither(const CRenderItem* a, const CRenderItem* b) override;

    // Takes ownership of the item and appends it.
    virtual DWORD AddItem(CRenderItem* item);
    // Removes and deletes the item; a block also takes every sibling block that shows the same
    // book object with it.
    virtual bool RemoveItem(CRenderItem* item);
    virtual bool IsBlank(bool activeOnly);
    virtual void GetAvailableRect(RECT& rect);

    void BeginWalk(SRenderWalk& walk) const;
    CRenderParts* NextWalkItem(SRenderWalk& walk) const;
    CRenderParts* FindByLocation(const SRenderLocation& location, int level);

    CRenderWindow* GetFirstWindowChild(POSITION& position) const;
    CRenderWindow* GetLastWindowChild(POSITION& position) const;
    CRenderWindow* NextWindowChild(POSITION& position) const;
    // Whether the item lies anywhere in this container's subtree.
    bool ContainsItem(const CRenderItem* item) const;
    void DeleteChildren();

    bool IsBlock() const { return m_containerKind == ContainerKind::kBlock; }
    bool IsKoma() const { return m_containerKind == ContainerKind::kKoma; }

    CList<CRenderItem*, CRenderItem*> m_children;
    int32_t m_containerKind;

protected:
    explicit CRenderContainer(int32_t containerKind) : CRenderParts(PartsKind::kContainer), m_containerKind(containerKind)
    {
    }
};

struct SRenderImage;

// The attributes a block takes from its book object.
struct CRenderBlockAttr {
    virtual ~CRenderBlockAttr() = default;

    LONG laidOutWidth = 0;
    LONG laidOutHeight = 0;
    LONG naturalWidth = 0; // book value x 7200, not scaled
    LONG naturalHeight = 0;
    DWORD backgroundColour = 0; // ARGB
    SHORT direction = WritingDirection::kVertical;
    LONG frameWidth = 0;
    DWORD frameColour = 0;
    SHORT frameStyle = 1;
    SHORT ruleCode = 0;
    SRenderImage* backgroundImage = nullptr;
};

class CRenderBlock : public CRenderContainer {
public:
    explicit CRenderBlock(WORD blockKind, WORD direction = WritingDirection::kHorizontal)
        : CRenderContainer(ContainerKind::kBlock), m_blockKind(blockKind)
    {
        m_attr.direction = static_cast<SHORT>(direction);
    }

    virtual void GetContentRect(RECT& rect);

    bool IsTextBox() const { return m_blockKind == BlockKind::kTextBox || m_blockKind == BlockKind::kListTextBox; }
    bool IsCanvas() const { return m_blockKind == BlockKind::kCanvas; }
    WORD GetDirection() const { return static_cast<WORD>(m_attr.direction); }
    bool IsVertical() const { return GetDirection() == WritingDirection::kVertical; }

    WORD m_blockKind;
    CRenderBlockAttr m_attr;
    LONG m_xOffset = 0;
    LONG m_yOffset = 0;
    RECT m_contentRect;
    SRatio m_blockScale; // the factor by which a shrink-to-fit placement scaled the block
    BOOL m_keepRect = FALSE;
    // A mini page's link to the block that places it.
    void* m_placementLink = nullptr;
};

class CRenderKoma : public CRenderContainer {
public:
    explicit CRenderKoma(int32_t komaKind) : CRenderContainer(ContainerKind::kKoma), m_komaKind(komaKind)
    {
        m_active = 0;
    }

    // The first and last glyph of the koma along its line, or null.
    virtual CRenderCharactor* GetFirstGlyph();
    virtual CRenderCharactor* GetLastGlyph();
    // A ruby koma draws the end of its ruby that protrudes over the next glyph again, against
    // that glyph's rect (the render state's pending ruby).
    virtual void DrawPendingRuby(const RECT& glyphRect, DWORD value);

    int32_t m_komaKind;
};

inline CRenderContainer* AsContainer(CRenderItem* item)
{
    CRenderParts* parts = AsParts(item);
    return parts && parts->IsContainer() ? static_cast<CRenderContainer*>(parts) : nullptr;
}
inline const CRenderContainer* AsContainer(const CRenderItem* item)
{
    return AsContainer(const_cast<CRenderItem*>(item));
}
inline CRenderBlock* AsBlock(CRenderItem* item)
{
    CRenderContainer* container = AsContainer(item);
    return container && container->IsBlock() ? static_cast<CRenderBlock*>(container) : nullptr;
}
inline CRenderKoma* AsKoma(CRenderItem* item)
{
    CRenderContainer* container = AsContainer(item);
    return container && container->IsKoma() ? static_cast<CRenderKoma*>(container) : nullptr;
}
inline CRenderCharactor* AsGlyph(CRenderItem* item)
{
    CRenderParts* parts = AsParts(item);
    return parts && parts->IsGlyph() ? static_cast<CRenderCharactor*>(parts) : nullptr;
}
