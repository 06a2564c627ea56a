// Small stand-ins for the tests of the render tree: a screen and a controller that record what
// the items tell them, items with a fixed draw result, and a fixture that resets the render state.
#pragma once

#include "render/RenderContainer.h"
#include "render/RenderController.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records what the tree reports and owns the contents panel once Contents() has created it. The
// recorded pointers are there to be compared by address; the screen does not own those objects.
class TestScreen : public CRenderScreenBase {
public:
    // Runs while the object is still a TestScreen, so parts that report their end during this
    // delete reach the ForgetPart below.
    ~TestScreen() override { delete contents; }

    void RemoveBlock(CRenderBlock* block) override { removedBlocks.push_back(block); }
    void ForgetPart(CRenderParts* part) override
    {
        // Clears the reference just for the part being forgotten; a report about another part
        // leaves it alone.
        if (firstItem == part)
            firstItem = nullptr;
    }
    void AddFiredControl(CRenderControl* control) override { fired.push_back(control); }
    CRenderButtonInfo* GetOpenTextButton() const override { return openButton; }
    void SetOpenTextButton(CRenderButtonInfo* button) override { openButton = button; }

    // Makes the screen the parent of a contents panel it owns.
    CRenderBlock* Contents()
    {
        if (!contents) {
            contents = new CRenderBlock(BlockKind::kContentsPanel);
            contents->m_parent = this;
            contents->m_active = 1;
        }
        return contents;
    }

    // Unlike Contents(), this does not create the panel: it gives null until a test has asked for
    // one.
    CRenderBlock* GetContentsPanel() override { return contents; }
    WORD GetShowOrderOptions() const override { return showOrder; }

    CRenderBlock* contents = nullptr;
    CRenderParts* firstItem = nullptr;
    CRenderButtonInfo* openButton = nullptr;
    WORD showOrder = 2;
    std::vector<CRenderBlock*> removedBlocks;
    std::vector<CRenderControl*> fired;
};

// Answers the controls' questions from plain fields that a test can change, and keeps the pending
// control, wait signs and popups for checking.
class TestController : public IRenderController {
public:
    BOOL IsInteractive() const override { return interactive; }
    BOOL IsLeftToRight() const override { return leftToRight; }
    void SetPending(int kind, CRenderControl* command) override
    {
        // There is one slot: a later control replaces the earlier one without a trace.
        pendingKind = kind;
        pending = command;
    }
    void ForgetPendingControl(CRenderControl* control) override
    {
        // Both kind and address must match, so a dying control cannot clear a slot that another
        // control has taken or that was filled under another kind.
        if (pendingKind == kPendingTimed && pending == control)
            pending = nullptr;
    }
    void ShowWaitSign(int time) override { waitSigns.push_back(time); }
    CRenderBlock* OpenPopupBlock(CRenderScreenBase*, CRenderBlock*, DWORD popupId, int x, int y) override
    {
        popups.push_back({popupId, x, y});
        // Null unless the test has supplied a block, which stays the test's own.
        return popupBlock;
    }
    const char* GetBookPath() const override { return "book.kvf"; }
    int GetPageState() const override { return pageState; }
    bool GetFocusedButtonBounds(const CRenderBlock*, RECT& bounds) const override
    {
        // The bounds are written even when the answer is false.
        bounds = focusBounds;
        return hasFocus;
    }

    struct Popup {
        DWORD id;
        int x, y;
    };
    BOOL interactive = TRUE;
    BOOL leftToRight = FALSE;
    int pageState = 1;
    bool hasFocus = false;
    RECT focusBounds{};
    int pendingKind = 0;
    CRenderControl* pending = nullptr;
    std::vector<int> waitSigns;
    std::vector<Popup> popups;
    CRenderBlock* popupBlock = nullptr;
};

// A glyph with a source offset and a rect; its draws are logged by name.
class TestGlyph : public CRenderCharactor {
public:
    explicit TestGlyph(DWORD offset, RECT rect = {}, std::vector<std::string>* log = nullptr, std::string name = {})
        : m_log(log),
          m_name(std::move(name))
    {
        // The offset becomes the source id, which is what the location search compares.
        m_sourceId = offset;
        m_layoutRect = rect;
        m_hitRect = rect;
    }
    // Logs before the real draw and adds m_result to its status, so a test can add status bits of
    // its own to a glyph.
    DWORD Draw(DWORD flags) override
    {
        if (m_log)
            m_log->push_back(m_name);
        return CRenderCharactor::Draw(flags) | m_result;
    }

    std::vector<std::string>* m_log;
    std::string m_name;
    DWORD m_result = 0;
};

class TestKoma : public CRenderKoma {
public:
    explicit TestKoma(int32_t kind = KomaKind::kBox) : CRenderKoma(kind) {}
    // The tree tests nest items as plain children, without the koma's placing.
    DWORD AddItem(CRenderItem* item) override { return CRenderContainer::AddItem(item); }
};

inline RECT Rect(LONG l, LONG t, LONG r, LONG b)
{
    RECT rect;
    SetRect(&rect, l, t, r, b);
    return rect;
}

// Resets the shared render state before and after each test, so that tests do not depend on their
// order. Derived fixtures that override SetUp or TearDown must call these versions.
class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRenderGlobals(); }
    void TearDown() override
    {
        // gtest calls TearDown before the fixture is destroyed, so the globals are reset while a
        // derived fixture's members still exist.
        ResetRenderGlobals();
        ClearFillRepeatState();
        SetPendingRuby(nullptr, 0);
    }
};
