// CRenderContainer: a parts item that owns an ordered list of child items, with the generic
// tree operations (add, remove, draw in order, hit test, the depth-first walk, finding the item
// at a reading position); and its two branches, CRenderBlock and CRenderKoma.
#pragma once

#include "platform/Collections.h"
#include "platform/graphics/Forward.h"
#include "render/Ratio.h"
#include "render/RenderItem.h"
#include "render/RenderPane.h"
#include "render/RenderRegion.h"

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
    explicit CRenderContainer(int32_t containerKind)
        : CRenderParts(PartsKind::kContainer),
          m_containerKind(containerKind)
    {}
};

class CKVFObject;
class CRenderCtrlRuledLine;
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

    // Fills the fields from a block, canvas, mini page or window object; false for any other
    // object. Stored colours become ARGB; a stored background colour left at its default means
    // no background.
    bool Load(const CKVFObject* object, SRatio textScale);
};

// A stored colour (bytes from the lowest: transparency, red, green, blue) as ARGB.
DWORD ConvertBookColour(DWORD stored);
// Whether an ARGB colour draws anything.
inline bool HasColour(DWORD argb) { return argb > 0x00FFFFFF; }

class CRenderBlock : public CRenderContainer {
public:
    explicit CRenderBlock(WORD blockKind, WORD direction = WritingDirection::kHorizontal);
    ~CRenderBlock() override;

    DWORD Draw(DWORD flags) override;
    void SetLayoutRect(const RECT& rect) override;
    DWORD AddItem(CRenderItem* item) override;

    virtual BOOL LoadFromBookObject(const CKVFObject* object, SRatio textScale, const RECT* parentRect);
    virtual void ReleaseContent();
    virtual void GetContentRect(RECT& rect);
    virtual void RaiseLayoutStage(int32_t stage, bool force);
    virtual void MarkPlaced(BOOL placed);
    // Closes the block and places it in its parent.
    virtual DWORD Finish(BOOL advanceAfter);
    virtual void GetFreeRect(RECT& rect);
    virtual DWORD SetPanes(int32_t count, LONG gap, int32_t separatorMode, LONG separatorWidth, DWORD separatorColour);
    virtual DWORD PlaceInParent();
    virtual void RebuildFreeRegion();
    virtual void UpdateFreeRegionForFloats();
    virtual void ClearPanes();
    // Marks a pending cut of every pane of the current set before `position` (the child's
    // leading edge across lines) and lays out in the whole content rect again.
    virtual BOOL CutPanes(LONG position, CRenderBlock* child);
    virtual DWORD FitChild(const RECT& rect, CRenderBlock* child);
    virtual void GetRect(RECT& rect);
    virtual void ResetLayout();
    virtual void GetClipRect(RECT& rect);
    virtual DWORD AddWindowItem(CRenderWindow* item);
    virtual DWORD AddControlItem(CRenderControl* control);
    virtual DWORD AddPartsItem(CRenderParts* item);
    virtual DWORD PlaceTextBlock(CRenderBlock* child);
    virtual DWORD PlaceMiniPage(CRenderBlock* child);
    virtual DWORD PlaceBoxBlock(CRenderBlock* child);
    virtual void ComputeChildRect(CRenderBlock* child, RECT& rect);
    // 0 placed, 1 moved to the next pane (try again), 2 no room, or the append's result.
    virtual DWORD PlaceChildInRect(RECT& candidate, CRenderBlock* child);
    virtual bool CanPlace(RECT& candidate, CRenderBlock* child, int flag);
    virtual void AdvanceAfterChild(CRenderBlock* child);
    virtual void GetOwnClipRect(RECT& rect);
    // A text box breaks its line before `item` (horizontally or vertically by its direction);
    // other blocks take no line break (0).
    virtual DWORD BreakLine(CRenderItem* item);
    // A block-list text box takes over the rest of its predecessor's text; true when it did.
    virtual bool ContinueFromPrevious(CRenderBlock* previous);

    // The innermost block of the insertion chain, where new items go.
    CRenderBlock* GetInsertionBlock();
    void SetInsertionBlock(CRenderBlock* item, bool direct);
    void SetInlinePos(LONG value);
    void SetProgressPos(LONG value);
    void SetLayoutPos(LONG along, LONG across);
    void AdvanceInline(LONG delta);
    void AdvanceProgress(LONG delta);
    void MoveBesideLastBlock(int32_t mode);
    void AdvancePastContent();
    LONG GetUsedExtent(bool includePosition);
    bool HasNextPane() const;
    bool NextPane();
    void ApplyPaneCuts();
    DWORD AddRuledLine(CRenderCtrlRuledLine* control);
    void OffsetBy(LONG dx, LONG dy);
    void MoveChildrenBy(LONG dx, LONG dy);
    bool HasContent();
    CRenderBlock* FindLastChildBlock() const;

    bool CheckFreeArea(const RECT& candidate, SRenderOverflow& overflow);
    // A mini page's region: text routed around the child blocks set aside as floats.
    void RouteAroundFloats();
    POINT GetCornerPoint(WORD direction) const;

    // 0 fitted, 1 moved to the next pane, 2 no room.
    DWORD FitInlineEnd(RECT& candidate, CRenderBlock* child);
    DWORD FitInlineStart(RECT& candidate, CRenderBlock* child);
    DWORD FitProgressEnd(RECT& candidate, CRenderBlock* child);
    DWORD FitProgressStart(RECT& candidate, CRenderBlock* child);
    bool ShiftIntoArea(CRenderBlock* child, RECT& candidate, LONG extent, const RECT& area);
    CRenderBlock* FindBlockListPredecessor(CRenderBlock* box);

    // The background and frame passes; the frame pass leaves the joins of a chain open.
    DWORD DrawBlockBackground();
    DWORD DrawBlockFrame();
    bool DrawBlockBorders(gfx::Region* clip);
    // 0 no other block, 1 this block comes first in the chain's order, -1 the other does.
    int ChainOrder(const CRenderBlock* other) const;

    bool IsTextBox() const { return m_blockKind == BlockKind::kTextBox || m_blockKind == BlockKind::kListTextBox; }
    bool IsCanvas() const { return m_blockKind == BlockKind::kCanvas; }
    bool IsMiniPage() const { return m_blockKind == BlockKind::kMiniPage; }
    WORD GetDirection() const { return static_cast<WORD>(m_attr.direction); }
    bool IsVertical() const { return GetDirection() == WritingDirection::kVertical; }
    bool IsContinuedOrPlaced() const { return m_continued || m_placed; }

    WORD m_blockKind;
    CRenderBlockAttr m_attr;
    LONG m_xOffset = 0;
    LONG m_yOffset = 0;
    std::vector<std::vector<SRenderPane>> m_paneSets;
    int32_t m_paneSetIndex = -1;
    int32_t m_paneIndex = 0;
    BOOL m_panesOn = FALSE;
    RECT m_contentRect;
    SRatio m_blockScale; // the factor by which a shrink-to-fit placement scaled the block
    BOOL m_keepRect = FALSE;
    UINT m_sideMask = 0; // 1 top, 2 bottom, 4 right, 8 left: sides that join another block
    BOOL m_noFit = FALSE;
    CRenderBlock* m_prevBlock = nullptr; // chain links, not owned
    CRenderBlock* m_nextBlock = nullptr;
    BOOL m_continued = FALSE;
    SHORT m_cornerMode = 0;
    LONG m_candidateStart = 0;
    int32_t m_layoutStage = 0;
    CRenderRegion m_freeRegion;
    BOOL m_finished = FALSE;
    BOOL m_placed = FALSE;
    CRenderBlock* m_insertionBlock = nullptr; // not owned
    BOOL m_advanceAfter = FALSE;
    BOOL m_shrinkToContent = TRUE;
    // Object ids of the previous and next member of a block list (0: none).
    DWORD m_prevMemberId = 0;
    DWORD m_nextMemberId = 0;
    // A mini page's link to the block that places it.
    void* m_placementLink = nullptr;

protected:
    // Empties the block for a new pass; `keepChain` keeps the chain, stage, continued and
    // shrink flags (a relayout).
    void Reset(bool keepChain);
    // The child's rect inside this block when the parent is continued or placed.
    void ComputeContinuedRect(CRenderBlock* child, RECT& rect);
    DWORD PlaceChild(CRenderBlock* child, int kind);
    DWORD NextPaneOrNoRoom();
    // The shared steps of the two inline fitters: the free area at the candidate, a shift into
    // it, or a pane cut.
    enum { kShiftFitted = 0, kShiftAgain = 1, kShiftNoRoom = 2, kShiftGoOn = 3 };
    int ShiftAlongOrCut(RECT& candidate, CRenderBlock* child, bool atEnd);
};

// The gap between blocks: 120 base units, scaled by the damped text scale.
LONG GetBlockGap();
// The contents panel of the screen that holds the item, or null.
CRenderBlock* GetScreenContentsPanel(CRenderWindow* item);

class CRenderCtrlSpace;
class CRenderTextAttr;

// An inline unit of a text line: glyphs, nested komas and controls that the text box places,
// measures and breaks as one item. The koma arranges its inside itself (Layout); it is built
// with its layout rect at (0, 0) and moved into the line with SetLayoutRect.
class CRenderKoma : public CRenderContainer {
public:
    explicit CRenderKoma(int32_t komaKind) : CRenderContainer(ContainerKind::kKoma), m_komaKind(komaKind)
    {
        m_active = 0;
        SetRectEmpty(&m_layoutRect);
        SetRectEmpty(&m_hitRect);
    }
    // The empty twin of another koma: its kind and settings, no children.
    explicit CRenderKoma(const CRenderKoma& other);

    // Moves the koma with its children; only the rect's top-left counts.
    void SetLayoutRect(const RECT& rect) override;
    // Spreads the cell over the children along the line.
    void SetHitRect(const RECT& rect) override;
    int GetAxisOffset() override;
    int GetExtentBeforeAxis() override;
    int GetExtentAfterAxis() override;
    int GetCentreOffset() override;
    // Window items are placed after the last with the inter-character gap; controls are kept.
    DWORD AddItem(CRenderItem* item) override;

    virtual void AttachToBlock(CRenderBlock* block);
    virtual int Layout();
    // A new empty koma of the same kind and settings, or null.
    virtual CRenderKoma* Clone();
    // Protrusions of a ruby over its neighbours; 0x80000000 when there is none.
    virtual int GetTopProtrusion();
    virtual int GetBottomProtrusion();
    virtual int GetLeftProtrusion();
    virtual int GetRightProtrusion();
    virtual int AbsorbTopProtrusion();
    virtual int AbsorbBottomProtrusion();
    virtual int AbsorbRightProtrusion();
    virtual int AbsorbLeftProtrusion();
    virtual int GetFirstBaseAscent();
    virtual int GetLastBaseAscent();
    virtual int GetFirstBaseExtentAfterAxis();
    virtual int GetLastBaseExtentAfterAxis();
    // The first and last glyph of the koma along its line, or null.
    virtual CRenderCharactor* GetFirstGlyph();
    virtual CRenderCharactor* GetLastGlyph();
    // A ruby koma draws the end of its ruby that protrudes over the next glyph again, against
    // that glyph's rect (the render state's pending ruby).
    virtual void DrawPendingRuby(const RECT& glyphRect, DWORD value);

    // The codes of the direct glyph children, at most `count`; the number copied.
    int CopyGlyphCodes(WCHAR* out, int count) const;
    // Cuts the koma after the children that fit the available length; the element of the
    // first child that did not fit (where the next line resumes), or null.
    SRenderElementNode* TruncateKomaAt();
    // Marks the elements of the part kept on this line to be read again on the next line,
    // except the begin tags still in force.
    void ReopenControls(SRenderElementNode* cut);
    // Lays out the nested komas, innermost first, but not this one.
    void LayoutNested();

    bool IsVerticalKoma() const;

    int32_t m_komaKind;
    int32_t m_direction = 0;
    int32_t m_availableLength = 0;
    CRenderTextAttr* m_textAttr = nullptr; // the block's, not owned
    CRenderKoma* m_enclosingKoma = nullptr;
    int32_t m_hasContent = 0;
    int32_t m_splitFlag = 0;
    CRenderCtrlSpace* m_savedPendingSpace = nullptr; // not owned

protected:
    // Lays the window children out along a horizontal or a vertical line.
    void LayoutHorizontal();
    void LayoutVertical();
    // Gives the pending space taken at attach time back to the render state.
    void RestorePendingSpace();
    // Clears the pending bit of the elements before `from`, back to but not including `stop`,
    // so that they are read again on the next line; begin tags still in force are kept.
    static void ReopenElementsBefore(SRenderElementNode* from, const SRenderElementNode* stop);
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
