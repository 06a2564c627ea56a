// The bases of the render tree: CRenderItem and its two branches, CRenderControl (items that
// change the drawing state when they are reached) and CRenderWindow (items with a rectangle),
// with the drawing and parts bases and the glyph base. Items are told apart by their kind
// fields, never by run-time type information.
#pragma once

#include "platform/Types.h"
#include "render/RenderStatus.h"

#include <cstddef>
#include <new>

class CRenderBlock;
class CRenderContainer;
struct SControlDrawRecords;
class CRenderScreenBase;
struct SRenderElementNode;

class CRenderItem {
public:
    CRenderItem(const CRenderItem&) = delete;
    CRenderItem& operator=(const CRenderItem&) = delete;
    // The render state forgets the item.
    virtual ~CRenderItem();
    // Controls apply their change, windows draw; returns a RenderStatus word.
    virtual DWORD Draw(DWORD flags) = 0;

    bool IsControl() const { return m_category == RenderCategory::kControl; }
    bool IsWindow() const { return m_category == RenderCategory::kWindow; }

    int32_t m_category;
    int32_t m_active = 1; // timed controls: armed

protected:
    explicit CRenderItem(int32_t category) : m_category(category) {}
};

class CRenderControl : public CRenderItem {
public:
    CRenderControl(DWORD code, ULONG_PTR source) : CRenderItem(RenderCategory::kControl), m_code(code), m_source(source)
    {}
    // A record of the control still selected in the drawing manager is replaced by the default.
    ~CRenderControl() override;
    // A plain control changes nothing when drawn.
    DWORD Draw(DWORD flags) override;
    // The records this control selects, made on first use.
    SControlDrawRecords& DrawRecords();

    DWORD m_code;
    ULONG_PTR m_source; // the tag's stream offset, or the element record, or a filler block
    CRenderBlock* m_owner = nullptr;

private:
    SControlDrawRecords* m_records = nullptr; // owned
};

class CRenderWindow : public CRenderItem {
public:
    explicit CRenderWindow(int32_t windowKind) : CRenderItem(RenderCategory::kWindow), m_windowKind(windowKind) {}

    DWORD Draw(DWORD flags) override;
    virtual void SetLayoutRect(const RECT& rect);
    virtual void SetHitRect(const RECT& rect);
    virtual int GetAxisOffset();
    virtual int GetExtentBeforeAxis();
    virtual int GetExtentAfterAxis();
    virtual int GetAscent();
    virtual int GetDescent();
    virtual void SetAscent(int ascent);
    // Offsets the layout rect; false (and no move) when the point lies outside the parent.
    virtual bool MoveBy(POINT offset);
    // Sets the layout rect; false when it does not lie inside the parent's (edges may touch).
    virtual bool SetRectInParent(const RECT& rect);
    virtual CRenderWindow* HitTest(POINT point, int mode);

    // The topmost ancestor; the item itself when detached.
    CRenderWindow* GetRoot();
    const CRenderWindow* GetRoot() const;
    // The screen that holds the item, or null.
    CRenderScreenBase* GetScreen();
    const CRenderScreenBase* GetScreen() const;

    bool IsParts() const { return m_windowKind == WindowKind::kParts; }
    bool IsDrawing() const { return m_windowKind == WindowKind::kDrawing; }
    bool IsScreen() const { return m_windowKind == WindowKind::kScreen; }

    int32_t m_windowKind;
    CRenderWindow* m_parent = nullptr;
    DWORD m_sourceId = 0;
    RECT m_layoutRect;
    RECT m_hitRect;
    int32_t m_ascent = 0;
};

// A shape that a canvas places: its layout rect is the shape's bounding box.
class CRenderDrawing : public CRenderWindow {
public:
    explicit CRenderDrawing(int32_t drawingKind) : CRenderWindow(WindowKind::kDrawing), m_drawingKind(drawingKind) {}

    void SetExtent(LONG width, LONG height);

    int32_t m_drawingKind;
};

class CRenderParts : public CRenderWindow {
public:
    virtual int GetCentreOffset();
    // The first of a or b met in this subtree, in list order.
    virtual CRenderParts* FindEither(const CRenderItem* a, const CRenderItem* b);

    bool IsContainer() const { return m_partsKind == PartsKind::kContainer; }
    bool IsGlyph() const { return m_partsKind == PartsKind::kGlyph; }

    int32_t m_partsKind;
    DWORD m_partFlags = 0;
    SRenderElementNode* m_sourceElement = nullptr;

protected:
    explicit CRenderParts(int32_t partsKind) : CRenderWindow(WindowKind::kParts), m_partsKind(partsKind) {}
};

class CRenderButtonInfo;

// The glyph item: one UTF-16 code unit of the text with its glyph box (layout rect), its cell
// in the line (hit rect) and its ascent. A space is measured and placed but never painted.
class CRenderCharactor : public CRenderParts {
public:
    CRenderCharactor() : CRenderParts(PartsKind::kGlyph) {}
    // Leaves the part list of its button.
    ~CRenderCharactor() override;

    // Glyphs are made and given back by the thousand with every screen: each thread keeps the
    // memory of glyphs given back for the next ones (a type derived from this one uses the heap).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory, std::size_t size) noexcept;

    // Marks its button, paints the cell background, the highlight and the glyph, opens the
    // ranges that start at the glyph and draws the range decorations that end at it.
    DWORD Draw(DWORD flags) override;
    // (2 x ascent - width) / 2: where the glyph's centre line lies from its left edge.
    int GetCentreOffset() override;

    int SetCode(WCHAR code)
    {
        m_code = code;
        return 0;
    }
    // Measures the glyph with the drawing manager's current font and the glyph's angle: the
    // layout rect takes the box's size from its top-left corner, the ascent the font's.
    void Measure();

    float m_angle = 0;
    WCHAR m_code = 0;
    CRenderButtonInfo* m_button = nullptr; // not owned
    int32_t m_repeatMode = 0;
};

inline CRenderWindow* AsWindow(CRenderItem* item)
{
    return item && item->IsWindow() ? static_cast<CRenderWindow*>(item) : nullptr;
}
inline CRenderParts* AsParts(CRenderItem* item)
{
    CRenderWindow* window = AsWindow(item);
    return window && window->IsParts() ? static_cast<CRenderParts*>(window) : nullptr;
}
inline CRenderControl* AsControl(CRenderItem* item)
{
    return item && item->IsControl() ? static_cast<CRenderControl*>(item) : nullptr;
}
