// The screen: the insertion block, glyphs collected as they are placed, and ending a screen.
#include "page/RenderScreen.h"

#include "render/RenderButtonInfo.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderTextBox.h"

namespace {

// Whether the text box is collecting the glyphs of a ruby koma that is not closed yet.
bool InsideOpenRuby(const CRenderTextBox* box)
{
    // Walks outwards from the innermost open koma, so a glyph in a koma nested inside a ruby
    // counts as ruby too.
    for (const CRenderKoma* koma = box->m_openKoma; koma; koma = koma->m_enclosingKoma)
        if (koma->m_komaKind == KomaKind::kRuby)
            return true;
    return false;
}

} // namespace

// Null when nothing is current or the current container is not a block; callers must test for it.
CRenderBlock* CRenderScreen::GetInsertionBlock()
{
    CRenderBlock* block = AsBlock(m_currentContainer);
    return block ? block->GetInsertionBlock() : nullptr;
}

// Links glyph and button both ways while a text button is open. Ruby glyphs are left out, and so
// is anything placed while the insertion block is not a text box.
void CRenderScreen::CollectGlyph(CRenderItem* glyph)
{
    CRenderButtonInfo* button = m_openTextButton;
    CRenderCharactor* character = AsGlyph(glyph);
    if (!button || !character)
        return;
    CRenderBlock* insertion = GetInsertionBlock();
    if (!insertion || !insertion->IsTextBox())
        return;
    if (InsideOpenRuby(static_cast<CRenderTextBox*>(insertion)))
        return;
    button->m_parts.AddTail(character);
    character->m_button = button;
}

DWORD CRenderScreen::EndScreen(bool withLocations)
{
    // The open button changes owner here: the panel's list takes it if it has parts, otherwise it
    // is deleted. The member is cleared first so that no later glyph joins it.
    if (CRenderButtonInfo* button = m_openTextButton) {
        m_openTextButton = nullptr;
        CRenderContentsPanel* panel = AsPanel(m_currentContainer);
        if (!button->m_parts.IsEmpty() && panel)
            panel->m_buttons.AddTail(button);
        else
            delete button;
    }
    DWORD result = RenderStatus::kDone;
    bool first = true;
    // Finishes open blocks from the inside out until a contents panel, pop-up window or header or
    // footer is the insertion block.
    for (;;) {
        CRenderBlock* current = AsBlock(m_currentContainer);
        CRenderBlock* insertion = GetInsertionBlock();
        if (!current || !insertion)
            break;
        const WORD kind = insertion->m_blockKind;
        if (kind == BlockKind::kContentsPanel || kind == BlockKind::kPopupWindow || kind == BlockKind::kHeaderFooter)
            break;
        const DWORD status = current->Finish(FALSE);
        // Only the innermost finish decides the result; later statuses are dropped. A restart of
        // the innermost object also closes its entry on the open-object stack.
        if (first) {
            result = status;
            first = false;
            if (status & RenderStatus::kRestartInnermost)
                PopNesting();
        }
        // A finish that leaves the same block open would be asked again for ever.
        if (GetInsertionBlock() == insertion)
            break;
    }
    // Comes after the finishes because the walk must see the tree as they left it.
    if (withLocations)
        ComputeLocations();
    return result;
}

// A null container means the insertion block. The current container itself is refused, since it
// cannot be removed from its own children.
bool CRenderScreen::RemoveContainer(CRenderBlock* container, bool fromPaginator)
{
    if (!container)
        container = GetInsertionBlock();
    if (!container || !m_currentContainer || container == m_currentContainer)
        return false;
    // The next PlaceMiniPage reads this flag, marks its page as continued and clears it. A removal
    // by the paginator leaves the flag alone.
    if (!fromPaginator && container->m_blockKind == BlockKind::kMiniPage)
        m_miniPageRemoved = 1;
    const bool removed = m_currentContainer->RemoveItem(container);
    PopNesting();
    return removed;
}

// A blank panel with a show order still counts as content.
bool CRenderScreen::IsEmpty() { return !m_contentsPanel || (m_contentsPanel->IsBlank(false) && !HasShowOrder()); }

// Having no insertion block counts as empty.
bool CRenderScreen::IsInsertionBlockEmpty()
{
    CRenderBlock* block = GetInsertionBlock();
    return !block || block->m_children.IsEmpty();
}

bool CRenderScreen::IsInsertionBlockContinued()
{
    CRenderBlock* block = GetInsertionBlock();
    return block && block->m_continued;
}
