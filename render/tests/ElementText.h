// A text as a chain of character elements, and the layout loop that feeds it to a text box
// glyph by glyph, as the paginator does.
#pragma once

#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <string>
#include <vector>

struct ElementText {
    explicit ElementText(std::u16string s) : text(std::move(s)), elements(text.size()), nodes(text.size() + 1)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            elements[i].kind = RENDER_ELEMENT_CHARACTER;
            elements[i].code = text[i];
            nodes[i].element = &elements[i];
            nodes[i].ownsElement = 0;
            nodes[i].next = &nodes[i + 1];
            nodes[i].previous = i ? &nodes[i - 1] : nullptr;
        }
    }

    struct Fed {
        size_t next = 0; // where the next box goes on
        bool full = false; // the box filled up
        bool ended = true; // layout ended in a bounded number of steps
    };

    // From `from` on: an item the box does not keep is deleted and layout resumes at the stop
    // element the box recorded.
    Fed Feed(CRenderTextBox* box, size_t from = 0)
    {
        Fed fed;
        size_t i = from;
        for (size_t steps = 0; i < text.size(); ++steps) {
            if (steps > 20 * text.size()) {
                fed.ended = false;
                break;
            }
            auto* glyph = new CRenderCharactor;
            glyph->SetCode(text[i]);
            glyph->m_sourceElement = &nodes[i];
            const DWORD status = box->AddItem(glyph);
            if (RenderStatus::IsItemKept(status)) {
                ++i;
                continue;
            }
            delete glyph;
            if (status & RenderStatus::kFull) {
                fed.full = true;
                break;
            }
            const SRenderElementNode* stop = GetStopElement();
            i = stop ? static_cast<size_t>(stop - nodes.data()) : i + 1;
        }
        fed.next = i;
        return fed;
    }

    // The committed glyphs forget the element nodes, which do not outlive this text.
    static void Forget(CRenderTextBox* box)
    {
        for (POSITION pos = box->m_children.GetHeadPosition(); pos;)
            if (CRenderParts* parts = AsParts(box->m_children.GetNext(pos)))
                parts->m_sourceElement = nullptr;
    }

    std::u16string text;
    std::vector<SRenderElement> elements;
    std::vector<SRenderElementNode> nodes;
};
