// Elements made one at a time into a linked list, as a page's element list holds them, for the
// tests that feed tag handlers and characters to a screen.
#pragma once

#include "render/RenderElement.h"

#include <deque>

// Elements in a linked list, made one at a time, as a page's element list holds them.
class Elements {
public:
    SRenderElement& Make(WORD kind, WORD code, uintptr_t extra = 0, DWORD value = 0)
    {
        SRenderElement& e = m_elements.emplace_back();
        SRenderElementNode& node = m_nodes.emplace_back();
        e.kind = kind;
        e.code = code;
        e.extra = extra;
        e.value = value ? value : static_cast<DWORD>(m_elements.size() * 2);
        node.element = &e;
        node.ownsElement = 0;
        e.node = &node;
        if (m_nodes.size() > 1) {
            SRenderElementNode& previous = m_nodes[m_nodes.size() - 2];
            previous.next = &node;
            node.previous = &previous;
        }
        return e;
    }

private:
    std::deque<SRenderElement> m_elements;
    std::deque<SRenderElementNode> m_nodes;
};
