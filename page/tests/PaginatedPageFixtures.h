// Pages of builder books paginated by the real paginator, their text measured by the real drawing
// manager: the render state, the reader, the page's attribute record, element list and screens,
// all given back after each test; a page's attributes from its record, walking a screen's tree and
// finding a text box in it.
#pragma once

#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/tests/RenderTreeFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/ByteOrder.h"
#include "tests/support/BlockObjectWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What holds the one text of a page made by AddOneTextPage: a block, a block list, or a block
// whose text runs in two columns.
enum class TextHolder { kBlock, kBlockList, kColumns };

// The parameter of a plot text (KVF_TAG_PLOT_TEXT): its size along the line and its text object.
inline Bytes PlotTextParameter(WORD size, DWORD objectId)
{
    Bytes parameter;
    AppendLE16(parameter, size);
    AppendLE32(parameter, objectId);
    AppendLE16(parameter, 0);
    return parameter;
}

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

// The screen attributes of page `pageId` loaded from its page record, with a reference for the
// caller; null when the object is not a page.
inline CRenderScreenAttr* LoadPageScreenAttr(CKVFReader* reader, DWORD pageId)
{
    CKVFHeldObject page(reader, pageId);
    CKVFPage* loaded = page.As<CKVFPage>();
    if (!loaded)
        return nullptr;
    auto* attr = new CRenderScreenAttr;
    attr->AddRef();
    attr->LoadPageAttr(loaded, FALSE);
    return attr;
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

    // Adds page `pageId` (text area 300 x 200) linking block `blockId` of the writing direction,
    // made as the holder says, which shows text `textId`: font size 40, the paragraph indent,
    // `stream` its contents.
    void AddOneTextPage(DWORD pageId, DWORD blockId, DWORD textId, WORD direction, TextHolder holder, WORD indent,
                        const Bytes& stream)
    {
        ObjectWriter page(pageId, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_TEXT_HEIGHT, 300).Tag(KVF_TAG_TEXT_WIDTH, 200);
        book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, blockId).bytes()));
        book.Add(ObjectWriter(blockId, holder == TextHolder::kBlockList ? KVF_TYPE_BLOCK_LIST : KVF_TYPE_BLOCK)
                     .Tag(KVF_TAG_DIRECTION, direction)
                     .Stream(BlockContentStream(textId)));
        ObjectWriter object(textId, KVF_TYPE_TEXT);
        object.Tag(KVF_TAG_FONT_SIZE, 40).Tag(KVF_TAG_PAR_INDENT, indent);
        if (holder == TextHolder::kColumns)
            object.Tag(KVF_TAG_COLUMN_COUNT, 2).Tag(KVF_TAG_COLUMN_GAP, 10);
        book.Add(object.Stream(stream));
    }

    // Gives back what the last pagination made and starts an empty book, for tests that lay out
    // several books in turn.
    void ResetBook()
    {
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        if (attr)
            attr->Release();
        attr = nullptr;
        head = nullptr;
        SetBookReader(nullptr);
        reader.reset();
        book.builder = BookBuilder();
        book.builder.fileHeader.keyWord = 0x0100 | kTestKeyBase;
    }

    // The characters of each screen's contents that shows any, screen after screen.
    std::vector<std::u16string> ScreenTexts()
    {
        std::vector<std::u16string> texts;
        for (POSITION pos = screens.GetHeadPosition(); pos;) {
            std::u16string text = ScreenText(screens.GetNext(pos));
            if (!text.empty())
                texts.push_back(text);
        }
        return texts;
    }

    // The characters of every screen's contents, joined in reading order.
    std::u16string AllScreensText()
    {
        std::u16string all;
        for (const std::u16string& text : ScreenTexts())
            all += text;
        return all;
    }

    // The characters of one screen's contents in reading order.
    static std::u16string ScreenText(CRenderScreen* screen)
    {
        std::u16string text;
        if (screen->m_contentsPanel)
            Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
                if (CRenderCharactor* glyph = AsGlyph(item))
                    text += glyph->m_code;
            });
        return text;
    }

    // Every item below `container`, depth first, with the pending lines of text boxes.
    static void Walk(CRenderContainer* container, const std::function<void(CRenderItem*)>& visit)
    {
        auto each = [&](CList<CRenderItem*, CRenderItem*>& list) {
            for (POSITION pos = list.GetHeadPosition(); pos;) {
                CRenderItem* item = list.GetNext(pos);
                visit(item);
                if (CRenderContainer* inner = AsContainer(item))
                    Walk(inner, visit);
            }
        };
        each(container->m_children);
        if (CRenderBlock* block = AsBlock(container); block && block->IsTextBox())
            each(static_cast<CRenderTextBox*>(block)->m_pendingLine);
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
