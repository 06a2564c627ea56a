// The ruby koma (base glyphs with a half-size reading set above them in horizontal writing, to
// their right in vertical writing) and the emphasis-dot koma (one emphasised character with its
// dot beside it).
#pragma once

#include "render/RenderBrush.h"
#include "render/RenderContainer.h"
#include "render/RenderFont.h"

#include <vector>

class CRenderKomaRuby : public CRenderKoma {
public:
    // Alignment bits.
    static constexpr SHORT kAlignStart = 0x1;
    static constexpr SHORT kAlignCentre = 0x2;
    static constexpr SHORT kPullInside = 0x10; // protrusions at line ends are pulled inside
    // Overhang bit: the outer ruby glyphs may reach beyond the koma.
    static constexpr SHORT kOverhang = 0x1;

    CRenderKomaRuby();
    // The twin that continues a cut ruby on the next line: no glyphs, its fonts and element nodes.
    CRenderKomaRuby(const CRenderKomaRuby& other);
    ~CRenderKomaRuby() override;

    DWORD Draw(DWORD flags) override;
    void SetLayoutRect(const RECT& rect) override;
    // The koma is hit as a whole, never its glyphs one by one.
    CRenderWindow* HitTest(POINT point, int mode) override;
    // Glyphs go to the base list, or after the ruby text mark to the ruby list; nothing is
    // placed until Layout.
    DWORD AddItem(CRenderItem* item) override;
    int Layout() override;
    CRenderKoma* Clone() override;
    int GetTopProtrusion() override;
    int GetBottomProtrusion() override;
    int GetLeftProtrusion() override;
    int GetRightProtrusion() override;
    int AbsorbTopProtrusion() override;
    int AbsorbBottomProtrusion() override;
    int AbsorbRightProtrusion() override;
    int AbsorbLeftProtrusion() override;
    // Draws the part of the last ruby glyph that lies in `glyphRect` again, over the background
    // the next glyph has painted.
    void DrawPendingRuby(const RECT& glyphRect, DWORD value) override;

    virtual CRenderItem* GetHighlightFirst();
    virtual CRenderItem* GetHighlightLast();

    // Selects the half-size ruby font, remembering the font it replaces.
    void StartRubyText();
    // Selects the remembered font again.
    void EndRubyText();
    // The first base glyph and the first ruby glyph that run past the available length; true
    // when either is found.
    bool FindCut(CRenderWindow*& base, CRenderWindow*& ruby);
    // Deletes the cut glyphs and everything after them and lays the rest out again, start
    // aligned and without overhang; the elements where the next line resumes go out. True when
    // an element is given out.
    bool CutAt(CRenderWindow* base, CRenderWindow* ruby, SRenderElementNode*& baseElement,
               SRenderElementNode*& rubyElement);
    // Marks the elements of the part kept on this line to be read again on the next line.
    void ReopenControls(SRenderElementNode* baseElement, SRenderElementNode* rubyElement);

    bool HasRuby() const { return m_hasRuby; }

    int32_t m_empDotFlag = 0;
    SHORT m_alignment = -1;
    SHORT m_overhang = -1;
    int32_t m_rubyPart = 0;
    SRenderFont m_rubyFont;
    SRenderFont* m_previousFont = nullptr;
    SRenderBrush m_savedBrush;
    SRenderBrush m_savedBackBrush;
    CList<CRenderItem*, CRenderItem*> m_rubyItems{10}; // owned
    RECT m_firstRubyRect{};
    RECT m_lastRubyRect{};
    SRenderElementNode* m_rubyStartElement = nullptr;
    SRenderElementNode* m_baseStartElement = nullptr;
    SRenderElementNode* m_endElement = nullptr;

protected:
    std::vector<CRenderWindow*> RubyWindows() const;
    // Records the first and last ruby rects from the ruby list.
    void RecordRubyRects();
    void MoveRuby(LONG dx, LONG dy);
    // Selects a copy of the ruby font at device size; the font it replaced.
    SRenderFont* SelectDeviceRubyFont(SRenderFont& pixels);
    // Where the base glyphs start and end along the line.
    LONG BaseStart(bool vertical) const;
    LONG BaseEnd(bool vertical) const;
    // A protrusion at the line start or end taken into the koma, or the ruby pulled inside.
    int AbsorbStart(bool vertical);
    int AbsorbEnd(bool vertical);

private:
    void LayoutRubyHorizontal(SHORT alignment, SHORT overhang);
    void LayoutRubyVertical(SHORT alignment, SHORT overhang);

    bool m_hasRuby = false;
};

class CRenderKomaEmpDotChar : public CRenderKomaRuby {
public:
    CRenderKomaEmpDotChar();
    // The twin carries the dot position and a dot glyph of its own.
    CRenderKomaEmpDotChar(const CRenderKomaEmpDotChar& other);

    void SetHitRect(const RECT& rect) override;
    int GetAxisOffset() override;
    int Layout() override;
    CRenderKoma* Clone() override;
    CRenderItem* GetHighlightFirst() override;
    CRenderItem* GetHighlightLast() override;

    // Builds the dot glyph in the dot font at half size and puts it in the ruby list.
    CRenderCharactor* BuildDotGlyph();

    // 1: the ascent side in horizontal writing, the right side in vertical writing; any other
    // value the opposite side.
    SHORT m_dotPosition = 1;
};
