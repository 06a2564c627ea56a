// A recording drawing manager that also measures glyphs, and a fixture that puts text items
// inside a screen so they have a draw target.
#pragma once

#include "RecordingDrawContext.h"
#include "RenderTreeFixtures.h"

#include "render/RenderElement.h"
#include "render/RenderTextBox.h"

#include <memory>
#include <utility>
#include <vector>

#include <sstream>

// Every glyph measures glyphWidth x glyphHeight layout units with the given ascent; drawing
// logs the code and the angle.
class MeasuringDrawContext : public RecordingDrawContext {
public:
    int DrawGlyph(gfx::Bitmap* target, WCHAR code, gfx::RectF* rect, float angle, float* ascentOut) override
    {
        if (!target) {
            rect->width = glyphWidth;
            rect->height = glyphHeight;
            if (ascentOut)
                *ascentOut = ascent;
            return 1;
        }
        std::ostringstream line;
        line << "DrawGlyph " << static_cast<int>(code) << " angle " << angle;
        calls.push_back(line.str());
        return 1;
    }

    float glyphWidth = 1000;
    float glyphHeight = 1200;
    float ascent = 900;
};

class TextItemTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&dc);
        SetReaderController(&controller);
        SetFirstDrawTarget(reinterpret_cast<gfx::Bitmap*>(0x1000));
        panel = screen.Contents();
    }

    MeasuringDrawContext dc;
    TestController controller;
    TestScreen screen;
    CRenderBlock* panel = nullptr;
};

// Text items in a text box of the screen's contents panel: the boxes share one attribute
// record (word space 300 layout units, base unit 160).
class TextBoxItemTest : public TextItemTest {
protected:
    void SetUp() override
    {
        TextItemTest::SetUp();
        SetBaseUnit(160);
        attr = new CRenderTextAttr;
        attr->wordSpace = 300;
    }

    // A text box whose content rect is `lineLength` long along its lines.
    CRenderTextBox* MakeBox(WORD direction, LONG lineLength = 100000)
    {
        auto* b = new CRenderTextBox(direction);
        panel->CRenderContainer::AddItem(b);
        b->SetAttr(attr);
        b->m_contentRect =
            direction == WritingDirection::kVertical ? Rect(0, 0, 50000, lineLength) : Rect(0, 0, lineLength, 50000);
        return b;
    }

    CRenderTextAttr* attr = nullptr;
};

// A linked list of elements of the given kinds and codes, as the screen's element list holds.
struct ElementList {
    explicit ElementList(const std::vector<std::pair<WORD, WORD>>& items)
    {
        for (auto [kind, code] : items) {
            auto element = std::make_unique<SRenderElement>();
            element->kind = kind;
            element->code = code;
            auto node = std::make_unique<SRenderElementNode>();
            node->element = element.get();
            element->node = node.get();
            if (!nodes.empty()) {
                node->previous = nodes.back().get();
                nodes.back()->next = node.get();
            }
            elements.push_back(std::move(element));
            nodes.push_back(std::move(node));
        }
    }
    SRenderElementNode* operator[](size_t i) { return nodes[i].get(); }
    bool Pending(size_t i) const { return elements[i]->flags & RENDER_ELEMENT_PENDING; }

    std::vector<std::unique_ptr<SRenderElement>> elements;
    std::vector<std::unique_ptr<SRenderElementNode>> nodes;
};
