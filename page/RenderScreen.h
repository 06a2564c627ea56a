// CRenderScreen: one screenful of a book page, the root of a render tree. It holds the contents
// panel of the page body, counted references to the page's shared header and footer panels, the
// stack of objects open while the page's elements are placed, the lists of buttons, show-order
// blocks and fired timed controls, and the reading positions where the screen starts and ends.
//
// The paginator makes the screens of a page and feeds them elements (ProcessElement); the view
// controller keeps them, draws them and asks them for hits, buttons and positions. Screens of a
// page are chained (previous, next) and alternate between side 0 and side 1 of a spread.
//
// The implementation is spread over several files by concern:
//   RenderScreen.cpp           set-up, nesting stack, show order, positions, buttons, drawing
//   RenderScreenPlacement.cpp  object begins and ends (ProcessElement, Place*, End*)
//   RenderScreenPopup.cpp      pop-up blocks and pop-up window rectangles
//   RenderTagTable.cpp         DispatchTag over the table of tag codes
//   RenderTags*.cpp            the tag handlers, characters and glyph placement
#pragma once

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTagCodes.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "render/Ratio.h"
#include "render/RenderContainer.h"
#include "render/RenderScreenBase.h"

class CKVFObject;
class CKVFBlockList;
class CRenderBlock;
class CRenderButtonInfo;
class CRenderContainer;
class CRenderContentsPanel;
class CRenderCtrlSound;
class CRenderHeaderFooter;
class CRenderParts;
class CRenderScreenAttr;
class CRenderTextBox;
class CRenderPaginator;
class CRenderPopupWindow;
struct SRenderElement;
struct SRenderElementNode;
struct SShowOrder;

// One entry of the open-object stack: the primary object (header/footer, block, mini page,
// block list, canvas, plot), the inner object written into the top entry (text, image, button),
// the render item, the paragraph sound, the text scale saved at the begin and the begin element.
// The entry of a plot (type KVF_TAG_PLOT or KVF_TAG_PLOT_TEXT) owns its object, the synthetic block its tag made;
// every other object belongs to the reader.
struct SRenderNesting {
    WORD type = 0;
    CKVFObject* object = nullptr;
    DWORD id = 0;
    WORD innerType = 0;
    CKVFObject* innerObject = nullptr;
    DWORD innerId = 0;
    CRenderItem* item = nullptr;
    CRenderCtrlSound* paragraphSound = nullptr;
    // Empty when 0/0 or 0/1.
    SRatio savedScale{0, 0};
    SRenderElement* element = nullptr;
};

// Screen flags.
enum : DWORD {
    RENDER_SCREEN_CONTINUES = 0x1, // taken by the next text placement
    RENDER_SCREEN_BLANK = 0x2, // a blank facing screen
    RENDER_SCREEN_AT_TARGET = 0x4, // ended so that a target position begins the next screen
};

// SelectContainer's choices.
enum : int {
    RENDER_SELECT_CONTENTS = 0,
    RENDER_SELECT_ODD_HEADER = 1,
    RENDER_SELECT_ODD_FOOTER = 2,
    RENDER_SELECT_EVEN_HEADER = 3,
    RENDER_SELECT_EVEN_FOOTER = 4,
};

class CRenderScreen : public CRenderScreenBase {
public:
    static constexpr int kMaxNesting = 12;

    CRenderScreen();
    ~CRenderScreen() override;
    CRenderScreen(const CRenderScreen&) = delete;
    CRenderScreen& operator=(const CRenderScreen&) = delete;

    // --- CRenderWindow and CRenderScreenBase -----------------------------------------------
    DWORD Draw(DWORD flags) override;
    void SetLayoutRect(const RECT& rect) override;
    CRenderWindow* HitTest(POINT point, int mode) override;
    // The first answer of the current container, the drawn header, then the drawn footer.
    CRenderParts* FindEither(const CRenderItem* a, const CRenderItem* b);
    void RemoveBlock(CRenderBlock* block) override;
    void ForgetPart(CRenderParts* part) override;
    void AddFiredControl(CRenderControl* control) override;
    CRenderButtonInfo* GetOpenTextButton() const override { return m_openTextButton; }
    void SetOpenTextButton(CRenderButtonInfo* button) override { m_openTextButton = button; }
    CRenderBlock* GetContentsPanel() override;
    const SRenderImage* GetPageBackgroundImage() const override;
    void ClearPaneFlag() override;
    WORD GetShowOrderOptions() const override;

    // --- set-up ---------------------------------------------------------------------------
    // 1, or 0 when the contents panel cannot be made.
    int BeginPage(int32_t side, CRenderScreenAttr* attr);
    void MarkBlank();
    // 1, or 0 when that panel is absent (RENDER_SELECT_*).
    int SelectContainer(int which);
    CRenderHeaderFooter* AttachOddHeader(CRenderHeaderFooter* panel);
    CRenderHeaderFooter* AttachOddFooter(CRenderHeaderFooter* panel);
    CRenderHeaderFooter* AttachEvenHeader(CRenderHeaderFooter* panel);
    CRenderHeaderFooter* AttachEvenFooter(CRenderHeaderFooter* panel);
    // Called on a new screen (or on an empty screen with itself) to take over the carried
    // panes rule and advances of `previous`.
    void CarryOver(CRenderScreen* previous);
    void SetCarriedAdvance(int32_t inlineAdvance, int32_t progressAdvance, int32_t ruleCarry);
    void ClearAdvanceUnlessSet();

    // --- open-object stack ------------------------------------------------------------------
    int PushNesting(WORD type, CKVFObject* object, DWORD id, CRenderItem* item, SRenderElement* element, bool inner);
    void PopNesting();
    void ClearNesting();
    CRenderItem* FindOpenItem(WORD type, DWORD id) const;
    CKVFObject* GetTopContainerObject() const;
    bool IsInContentContainer() const;
    void SetParagraphSound(CRenderCtrlSound* control);
    CRenderCtrlSound* GetParagraphSound() const;
    SRenderNesting* TopNesting() { return m_nestingDepth > 0 ? &m_nesting[m_nestingDepth - 1] : nullptr; }

    // --- building and ending ----------------------------------------------------------------
    void CollectGlyph(CRenderItem* glyph);
    DWORD EndScreen(bool withLocations);
    // Removes `container` (null: the current insertion block) from the current container.
    bool RemoveContainer(CRenderBlock* container, bool fromPaginator);
    bool IsEmpty();
    bool IsInsertionBlockEmpty();
    bool IsInsertionBlockContinued();
    // The block of the current container that receives new items, or null.
    CRenderBlock* GetInsertionBlock();

    // --- show order -------------------------------------------------------------------------
    bool IsInShowOrder(DWORD id) const;
    bool HasShowOrder() const { return m_showOrderCursor != nullptr; }
    const SShowOrder* CurrentShowOrderEntry() const;
    const SShowOrder* PeekNextShowOrderEntry() const;
    const SShowOrder* TakeShowOrderEntry();
    bool ShowBlocksWithId(DWORD id, bool findOnly);
    void HideBlocksWithId(DWORD id);
    void ShowAllSteps();
    void RestartShowOrder();

    // --- positions and buttons --------------------------------------------------------------
    const SRenderLocation* GetStartLocation() const;
    const SRenderLocation* GetEndLocation() const;
    void ComputeLocations();
    int FillLocation(CRenderItem* item, SRenderLocation* location, bool end);
    CRenderItem* FindByLocation(const SRenderLocation& location);
    void BeginItemWalk(SRenderWalk& walk);
    CRenderItem* NextWalkItem(SRenderWalk& walk);
    void CollectButtons();
    void RefreshButtonLists();
    CRenderButtonInfo* ButtonAtPoint(POINT point, CRenderParts** part);
    POSITION FindButtonNode(CRenderButtonInfo* button) const;
    POSITION FirstShownButton() const;
    POSITION LastShownButton() const;
    CRenderButtonInfo* NextShownButton(POSITION& position) const;
    CRenderButtonInfo* PreviousShownButton(POSITION& position) const;
    CRenderButtonInfo* GetShownButton(POSITION node) const;
    void DrawBookmarkMark();

    // --- timed controls ---------------------------------------------------------------------
    void RearmFiredControls();

    // --- object placement (RenderScreenPlacement.cpp) ---------------------------------------
    DWORD ProcessElement(SRenderElement* element);
    DWORD PlaceObject(SRenderElement* element);
    DWORD EndObject(SRenderElement* element);
    DWORD PlaceHeader(SRenderElement* element);
    DWORD PlaceFooter(SRenderElement* element);
    DWORD PlaceBlock(SRenderElement* element);
    DWORD PlaceMiniPage(SRenderElement* element);
    DWORD PlaceBlockList(SRenderElement* element);
    DWORD PlaceText(SRenderElement* element);
    DWORD PlaceImage(SRenderElement* element);
    DWORD PlaceCanvas(SRenderElement* element);
    DWORD PlaceButton(SRenderElement* element);
    DWORD PlacePopupControl(SRenderElement* element);
    DWORD PlaceSimpleText(SRenderElement* element);
    DWORD EndHeaderFooter(SRenderElement* element);
    DWORD EndBlock(SRenderElement* element);
    DWORD EndMiniPage(SRenderElement* element);
    DWORD EndBlockList(SRenderElement* element);
    DWORD EndText(SRenderElement* element);
    DWORD EndImage(SRenderElement* element);
    DWORD EndCanvas(SRenderElement* element);
    DWORD EndButton(SRenderElement* element);
    bool IsContinued(WORD type, const SRenderElement* element, bool inner, DWORD id);
    void MarkContinuation(WORD type, CRenderItem* item);
    static void SetTextBoxDirection(CKVFBlockList* blockList, CRenderTextBox* textBox);

    // --- tag interpreter (RenderTagTable.cpp, RenderTags*.cpp) -------------------------------
    DWORD DispatchTag(SRenderElement* element);
    DWORD ProcessCharacter(SRenderElement* element);
    DWORD CloseInlineObject(SRenderElement* element);
    DWORD PlaceGlyph(CRenderParts* glyph);
    DWORD AddEmpDotChar(CRenderParts* glyph);

    // --- pop-up blocks (RenderScreenPopup.cpp) ----------------------------------------------
    CRenderPopupWindow* BeginPopupBlock(CRenderContainer** previous);
    void SetCurrentContainer(CRenderContainer* container) { m_currentContainer = container; }
    bool PlacePopupBlock(CRenderBlock* block, const RECT& reference, WORD direction, int mode);
    bool PlacePopupBlockAt(CRenderBlock* block, CRenderBlock* enclosing, int32_t offsetX, int32_t offsetY);
    void ChoosePopupPosition(RECT& rect, const RECT& reference, WORD direction, const RECT& bounds);
    // `rect` in book units in, layout units out.
    void PlacePopupRect(RECT& rect, DWORD flags, const RECT& avoid, BOOL forceTop, BOOL preferLeft);

    // --- fields -------------------------------------------------------------------------------
    // Buttons of the drawn header, the contents panel and the drawn footer, in that order.
    CList<CRenderButtonInfo*, CRenderButtonInfo*> m_buttonList{10};
    CRenderScreenAttr* m_attr = nullptr;
    CRenderHeaderFooter* m_drawnHeader = nullptr;
    CRenderHeaderFooter* m_drawnFooter = nullptr;
    CRenderContentsPanel* m_contentsPanel = nullptr;
    CRenderHeaderFooter* m_oddHeader = nullptr;
    CRenderHeaderFooter* m_oddFooter = nullptr;
    CRenderHeaderFooter* m_evenHeader = nullptr;
    CRenderHeaderFooter* m_evenFooter = nullptr;
    DWORD m_pageId = 0;
    // The paginator that made the screen (the alternative-text tag inserts into its list).
    CRenderPaginator* m_paginator = nullptr;
    CRenderItem* m_firstItem = nullptr;
    CRenderItem* m_lastItem = nullptr;
    SRenderLocation m_startLocation{};
    SRenderLocation m_endLocation{};
    CRenderContainer* m_currentContainer = nullptr;
    CList<CRenderItem*, CRenderItem*> m_firedControls{10};
    CRenderButtonInfo* m_openTextButton = nullptr;
    CRenderTextBox* m_lastBlockListTextBox = nullptr;
    DWORD m_flags = 0;
    CRenderScreen* m_previousScreen = nullptr;
    CRenderScreen* m_nextScreen = nullptr;
    SRenderElement* m_carriedRuleControl = nullptr;
    int32_t m_ruleCarry = 1;
    int32_t m_bookEnd = 0;
    int32_t m_showOrderPending = 0;
    int32_t m_canvasFlags = 0;
    int32_t m_carriedInlineAdvance = 0;
    int32_t m_carriedProgressAdvance = 0;
    int32_t m_inlineAdvanceSet = 0;
    int32_t m_progressAdvanceSet = 0;
    int32_t m_miniPageRemoved = 0;
    POSITION m_showOrderCursor = nullptr;
    CList<CRenderBlock*, CRenderBlock*> m_showOrderBlocks{10};
    SRenderNesting m_nesting[kMaxNesting]{};
    int32_t m_nestingDepth = 0;
    SRatio m_savedTextScale{1, 1};

    // Tag interpreter state (m_glyphFlags and m_rubyPart are the base's): the last part of the
    // line most recently committed.
    CRenderParts* m_lastCommittedPart = nullptr;
    // Set while the characters of a yokomoji too long to set across its line are read again:
    // each stands upright in the vertical line, until the yokomoji's end tag.
    bool m_uprightRun = false;
};

// The container as the panel that owns the buttons placed in it: the contents panel, a header or
// footer, and the canvases, mini pages and pop-up windows built on the panel; null for any other.
CRenderContentsPanel* AsPanel(CRenderContainer* container);
