// CRenderBox, a block with margins, and CRenderTextBox, the block that lays out the text of one
// text object into lines and columns. This file holds the box's data and the measures that
// control items and range decorations read.
#pragma once

#include "render/RenderBrush.h"
#include "render/RenderContainer.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"
#include "render/RenderTextAttr.h"

#include <vector>

class CKVFTextAtr;
class CRenderControl;
class CRenderCtrlBeginDrawChar;
class CRenderCtrlEndDrawChar;
class CRenderCtrlSpace;
class CRenderKoma;
struct SFillRepeatState;

class CRenderBox : public CRenderBlock {
public:
    using CRenderBlock::CRenderBlock;

    // Loads the block and takes the object's three margins.
    BOOL LoadBox(const CKVFObject* object, SRatio textScale, const RECT* parentRect);
    // The layout rect less the margins, by the writing direction.
    void GetInnerRect(RECT& rect) const;

    LONG m_headMargin = 0;
    LONG m_sideMargin = 0;
    LONG m_footMargin = 0;
};

class CRenderTextBox : public CRenderBox {
public:
    explicit CRenderTextBox(WORD direction = WritingDirection::kVertical);
    ~CRenderTextBox() override;

    // Sets the box's font, pen and brushes for drawing in pixels, then draws the box.
    DWORD Draw(DWORD flags) override;
    // Controls go to AddControlItem; glyphs and komas go to the innermost open koma, else
    // onto the line being built.
    DWORD AddItem(CRenderItem* item) override;
    // The content rect of one column: the box's content rect with the column's inline extent.
    void GetContentRect(RECT& rect) override;
    // The box's content rect is its inner rect, inside the margins.
    void SetLayoutRect(const RECT& rect) override;

    // Takes one reference to the attribute record, dropping the one held.
    void SetAttr(CRenderTextAttr* attr);
    // Builds a new attribute record from `object` (or the box's text object fetched again from
    // the reader) and refreshes the font, pen and brushes from it; FALSE when it cannot be
    // loaded. The insertion position goes to the start of a line.
    BOOL LoadAttributes(const CKVFTextAtr* object, BOOL rememberFont);
    // Takes the attributes of the text object; FALSE (and nothing kept) when they cannot be
    // loaded.
    BOOL LoadText(const CKVFTextAtr& text, DWORD textObjectId, SRatio ratio, BOOL noFirstIndent);
    // Empties the layout for a new pass and reloads the attributes from the book.
    void ResetLayout();
    void DeletePendingItems();
    // Komas still open when a pass is given up belong to nobody else: they are deleted.
    void DeleteOpenKomas();
    void ComputeColumnWidth();

    // ---- columns, balancing and continuation boxes
    // The number of columns in use: the attribute's count (0 and values above 9 count as 1), or 1
    // when the column gap leaves no room for a column.
    int32_t GetColumnCount();
    // The rect all columns share: the content rect, for a continuation box reaching back to its
    // top (right in vertical writing) and, while its first-line check is pending, trimmed to the
    // previous box's span.
    void GetBoxContentRect(RECT& rect);
    // Moves the layout to the next column, taking the pending line along; 1, or 0 when the line
    // cannot fit an empty column or the first column has nothing to measure.
    int NextColumn();
    // At the end of the text: commits the pending line and, with two columns or more, asks for a
    // relayout that balances them.
    DWORD BalanceColumns();
    // Sets the balanced height from the pass just laid out and asks for the relayout
    // (kLayoutAgain); 0 when balanced already, given up, or when nothing was laid out.
    DWORD StartBalancing();
    // Empties the box for a relayout pass; the result of reloading the attributes.
    BOOL ResetForRelayout();
    // 0 when `previous` is not this box's predecessor adjoining it; 1 when this box spans beyond
    // the predecessor, 2 when it lies within its span. 1 and 2 link the boxes as a chain.
    int MatchPreviousBox(CRenderTextBox* previous);
    bool ContinueFromPrevious(CRenderBlock* previous) override;
    // The first line of a continuation box while it is laid out in the trimmed rect: once it
    // leaves the room that remained in the previous box, the box starts over untrimmed
    // (kContinuationRestart); else 0.
    DWORD CheckContinuation();
    // A line that overflows its column by `overflow`: moves it to the next column or, while
    // balancing, grows the balanced height; `col` and `advance` then hold the line's new column
    // and advance. FALSE when the line fits nowhere.
    BOOL FitLineInColumns(RECT& col, LONG& advance, LONG overflow);
    // A continuation box carries on the previous box's line grid: the line offset, the trailing
    // extent of its last line and whether a paragraph starts.
    void ApplyContinuation();
    DWORD PlaceInParent() override;
    void GetAvailableRect(RECT& rect) override;
    void GetOwnClipRect(RECT& rect) override;
    bool IsBlank(bool activeOnly) override;
    DWORD Finish(BOOL advanceAfter) override;

    // Applies a control item: a change of the text attributes, font, pen or spacing in force,
    // the opening or closing of a koma, or a pass-through onto the line.
    DWORD AddControlItem(CRenderControl* control);
    void PushOpenKoma(CRenderKoma* koma);
    CRenderKoma* PopOpenKoma();
    // Walks `list` backwards from its tail (or from `toItem`) down to `fromItem` and reverses
    // the changes of the controls met (the controls inside komas too). `deleteItems` deletes
    // the items passed, `fromItem` included; `removeNodes` unlinks them (controls are then
    // reversed only when they are deleted as well). With `foundPart`, the walk goes on past
    // `fromItem` to the first parts item before it. TRUE when `fromItem` was met (or is null).
    BOOL UndoControls(CList<CRenderItem*, CRenderItem*>& list, CRenderItem* fromItem, CRenderItem* toItem,
                      CRenderParts** foundPart, BOOL deleteItems, BOOL removeNodes);
    // Reverses the change one control made when it was added.
    void UndoControl(CRenderControl* control);
    // Marks the elements of this box's items (from its last item's back to its first's, and
    // their partners) to be read again, those consumed on an earlier screen excepted: the text of
    // a plot-text koma taken out of its line is laid out anew where the koma goes.
    void RemarkContentElements();
    // Every plot koma of the list that holds an inner text box marks that text to be read again.
    static void RemarkPlotKomas(CList<CRenderItem*, CRenderItem*>& list);
    // The inline extent of the content rect: its width in horizontal, its height in vertical
    // writing.
    LONG GetLineLength();

    // The largest value, not below 0, over the box's children from the one that is or holds
    // `from` up to and including the one that is or holds `to` (or the end). The walk starts
    // at `startNode`, or at the first child when it is null.
    LONG GetMaxAscent(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxDescent(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxExtentBeforeAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxExtentAfterAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);

    // ---- line building
    // Places a glyph or koma on the line being built; a RenderStatus word.
    DWORD AddPartsItem(CRenderParts* item) override;
    DWORD PlaceChar(CRenderParts* item);
    // The line is full before `item`: commits it (with the kinsoku rules at its end).
    DWORD BreakLine(CRenderParts* item);
    // An explicit line end.
    DWORD EndLine(CRenderControl* control);
    // Closes up the gaps of the line by one step each so that `item` fits at its end.
    BOOL SqueezeLine(CRenderParts* item);
    // Moves the last one or two items of the line to the next line at a break point allowed
    // by the kinsoku rules; the number moved.
    int PushOutLineEnd(CRenderParts* item);
    DWORD FitLineEndChar(CRenderParts* item);
    DWORD CheckLineEndKinsoku(CRenderParts* item);
    // The extra gap that keeps the ruby of one of the two neighbours off the other.
    LONG RubyProtrusionSpacing(CRenderParts* item, CRenderParts* previous, LONG alreadyAdded);
    void AbsorbLineEndProtrusion(CList<CRenderItem*, CRenderItem*>& list);

    // ---- committing lines
    // 0 when the line was committed, else a RenderStatus word.
    DWORD CommitLine(BOOL noJustify, BOOL noAlign);
    LONG ComputeLineAdvance(LONG& overflow);
    void JustifyLine(const RECT& column, CList<CRenderItem*, CRenderItem*>& list, CRenderParts* last);

    // ---- drop caps and fill repeats
    // The begin control of a drop cap: selects the big font and puts the control on the line,
    // or refuses it (marked skipped and kept aside until its end, or until a later drop cap
    // begins a line) after other items on the line, inside a koma or beside another drop cap.
    DWORD OnBeginDrawChar(CRenderCtrlBeginDrawChar* control);
    // The end control: commits the big character's line and sets the following lines beside it.
    DWORD OnEndDrawChar(CRenderCtrlEndDrawChar* control);
    // Places the big character centred on the lines set beside it and leaves the line pitch so
    // that the next line starts below whichever ends lower; clears the active drop cap.
    BOOL FinishDropCap();
    // Forgets the drop caps of the layout (a pending one selects its previous font again, a
    // refused one is deleted).
    void ForgetDropCap();
    // The begin of the latest drop cap this box took and has not closed (one refused, else one
    // whose big character is being placed), for its end to name; null when there is none.
    CRenderCtrlBeginDrawChar* OpenDropCap() const { return m_dropCapRefused ? m_dropCapRefused : m_dropCapPending; }
    // After a layout with glyphs of repeat mode 1: measures how many copies fill the first
    // such line, stores the answer in the render state and resets the layout; TRUE when a
    // relayout with that count is wanted.
    BOOL RecountFillRepeat();
    // Justifies a line holding glyphs of repeat mode 2: the part from the repeat glyphs on
    // ends flush with the line end.
    void JustifyAroundFill(const RECT& column, CList<CRenderItem*, CRenderItem*>& list, CRenderParts* last);

    CRenderTextAttr* m_textAttr = nullptr;
    SRatio m_loadZoom{0, 1};
    DWORD m_textObjectId = 0;
    SRenderFont m_font;
    SRenderBrush m_textBrush;
    SRenderBrush m_backBrush;
    SRenderPen m_pen;
    SHORT m_lineMode = 16;
    float m_nekaseAngle = 0;
    CRenderKoma* m_openKoma = nullptr;
    LONG m_lineOffset = 0;
    SRenderFont* m_savedFont = nullptr;
    int32_t m_paragraphStart = 1;
    CList<CRenderItem*, CRenderItem*> m_pendingLine; // owned until committed
    // The item being added while a line break takes it into the line (a squeezed line end): when
    // the line cannot be committed it is taken out of the discarded line, still the caller's.
    CRenderItem* m_addingItem = nullptr;
    LONG m_columnWidth = 0;
    int32_t m_columnIndex = 0;
    LONG m_balancedHeight = 0;
    int32_t m_balanceFirstTry = 0;
    int32_t m_balanceGivenUp = 0;
    LONG m_firstColumnExtent = 0;
    // What a continuation box takes over from the previous box of its block list.
    struct SContinuation {
        LONG remainingExtent = 0;
        LONG startTrim = 0;
        LONG endTrim = 0;
        LONG trailingExtent = 0;
        int32_t spans = 0;
        int32_t checkPending = 0;
        int32_t paragraphStart = 0;
    };
    SContinuation m_continuation;
    float m_spacingFactor = 1;
    int32_t m_noFirstIndent = 1;
    int32_t m_recountPending = 0;
    int32_t m_fixedArea = 0;
    int32_t m_continuesPrevious = 0;
    LONG m_lineAscent = 0;
    LONG m_lineDescent = 0;
    LONG m_lineBefore = 0;
    LONG m_lineAfter = 0;
    LONG m_prevLineDescent = 0;
    LONG m_prevLineBefore = 0;
    int32_t m_squeezed = 0;
    std::vector<LONG> m_linePositions;
    CRenderCtrlBeginDrawChar* m_dropCap = nullptr; // active: lines are set beside it
    CRenderCtrlBeginDrawChar* m_dropCapPending = nullptr; // its big character is being placed
    CRenderCtrlBeginDrawChar* m_dropCapRefused = nullptr; // owned until its end arrives
    LONG m_dropCapShift = 0;
    LONG m_dropCapDescent = 0;

private:
    // The handlers of AddControlItem, one per kind of control.
    friend struct TextBoxControlKinds;

    DWORD OpenKoma(CRenderKoma* koma, CRenderControl* control);
    DWORD CloseKoma();
    // Closes the open ruby koma, cutting it at the line end when it cannot fit a line.
    DWORD CloseRubyKoma();
    // Font, pen and brush records from the attribute record.
    void RefreshDrawingRecords();
    void ReselectFont(BOOL force = FALSE);
    bool PendingLineHasParts() const;
    void DeleteHeldSpaces();
    BOOL FinishLine(CRenderParts* first, CRenderParts* last, BOOL noJustify, BOOL noAlign);
    // Whether the pending line is the first of a box that holds nothing yet, at its parent's start.
    bool IsFirstLineOfEmptyBox() const;
    // Whether the line that ends in `last` may reach `overflow` into the foot margin.
    BOOL CanAbsorbOverflow(CRenderParts* last, LONG overflow);
    void DeleteLineItems(CList<CRenderItem*, CRenderItem*>& list, POSITION from);
    CRenderWindow* PrepareAdvance(CRenderParts* item, RECT& r, const RECT& col, bool& wrap);
    // A glyph of repeat mode 1 arrives: the recount of the line before it, or its placement.
    DWORD AddFillRepeatGlyph(CRenderCharactor* glyph);
    // The fill-repeat answer of one group of children, or false when the group holds no glyph
    // of repeat mode 1.
    bool ClassifyFillLine(const std::vector<CRenderItem*>& group, SFillRepeatState& answer);
    // The recount after a line end or before the next glyph of repeat mode 1; the answer also
    // asks for a line end there. TRUE when a relayout is wanted.
    BOOL RecountAtLineEnd();
    // The box-full status of a line that could not be committed.
    DWORD FullStatus(DWORD status) const;

    // Space controls whose amount waits in the render state for the next item.
    CList<CRenderItem*, CRenderItem*> m_heldSpaces;

    template <typename Measure>
    LONG MaxOverRange(const CRenderItem* from, const CRenderItem* to, POSITION startNode, Measure measure);
};

// Whether `code` may not begin a line (without a neighbour) or may not end one (with one).
int IsKinsokuChar(WCHAR code, const void* neighbour = nullptr);
int IsKinsokuItem(CRenderItem* item, const void* neighbour = nullptr);

// The text box that holds an item: the nearest enclosing block of kind 1 or 2.
CRenderTextBox* FindEnclosingTextBox(CRenderWindow* item);
// The nearest enclosing block of any kind.
CRenderBlock* FindEnclosingBlock(CRenderWindow* item);
// The nearest enclosing contents panel.
CRenderBlock* FindEnclosingContentsPanel(CRenderWindow* item);
// Whether `inner` lies inside `outer`; edges may touch.
bool RectContainsRect(const RECT& outer, const RECT& inner);
// The root of the item's tree, or null for null.
CRenderWindow* GetRootOrNull(CRenderWindow* item);
