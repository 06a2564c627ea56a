// Pages of builder books paginated by the real paginator, their text measured by the real drawing
// manager: the render state, the reader, the page's attribute record, element list and screens,
// all given back after each test; and finding a text box in a screen's tree.
#pragma once

#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"

#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/tests/RenderTreeFixtures.h"

#include <memory>

// The first text box below `container`, depth first, or null.
inline CRenderTextBox* FindFirstTextBox(CRenderContainer* container)
{
    for (POSITION pos = container->m_children.GetHeadPosition(); pos;) {
        CRenderContainer* child = AsContainer(container->m_children.GetNext(pos));
        if (!child)
            continue;
        if (CRenderBlock* block = AsBlock(child); block && block->IsTextBox())
            return static_cast<CRenderTextBox*>(block);
        if (CRenderTextBox* inner = FindFirstTextBox(child))
            return inner;
    }
    return nullptr;
}

class PaginatedPageTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetReaderController(&controller);
        SetDrawContext(&manager);
        SetBaseUnit(720);
    }
    void TearDown() override
    {
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        if (attr)
            attr->Release();
        SetBookReader(nullptr);
        RenderStateTest::TearDown();
    }

    // Opens the book and paginates its page `pageId` into `screens`; the paginator's answer, or
    // 0 when the page cannot be read.
    int OpenAndPaginate(DWORD pageId)
    {
        reader = book.Open();
        SetBookReader(reader.get());
        paginator.Init(reader.get(), &manager);
        attr = paginator.CreateScreenAttr(pageId, 1, 100);
        if (!attr)
            return 0;
        attr->AddRef();
        head = paginator.BuildPageElements(pageId);
        if (!head)
            return 0;
        return paginator.PaginatePage(screens, nullptr, pageId, 0, head, attr, nullptr, true);
    }

    TestController controller;
    CKVFBmpMemManager manager{nullptr};
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CRenderPaginator paginator;
    CRenderScreenAttr* attr = nullptr;
    CRenderScreenList screens;
    SRenderElementNode* head = nullptr;
};
