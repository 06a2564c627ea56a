// Pages drawn by the real drawing manager for pixel tests, one layout unit a pixel: a white
// page bitmap as the draw target, a screen to hold the items, and a vertical text box set in
// IPA Mincho that fills the page.
#pragma once

#include "ManagerFixture.h"
#include "RenderTreeFixtures.h"

#include "render/RenderTextBox.h"

#include <memory>

class PixelPageTest : public ManagerTest {
protected:
    void StartPage(int width, int height)
    {
        ResetRenderGlobals();
        SetDisplayZoom({7200, 1});
        SetBaseUnit(1);
        SetDrawContext(&manager);
        SetReaderController(&controller);
        page = White(width, height);
        SetFirstDrawTarget(page.get());
        manager.Antialiasing = 1;
    }
    void TearDown() override { ResetRenderGlobals(); }

    TestController controller;
    TestScreen screen;
    std::shared_ptr<gfx::Bitmap> page;
};

class VerticalTextPageTest : public PixelPageTest {
protected:
    // The attributes of text of `size` pixels set `pitch` pixels apart, with no extra spacing.
    static CRenderTextAttr* NewTextAttr(int size, int pitch)
    {
        auto* attr = new CRenderTextAttr;
        attr->fontSize = size;
        attr->wordSpace = size / 3;
        attr->letterSpace = 0;
        attr->charSpace = 0;
        attr->lineWidth = 1;
        attr->baseLineSkip = pitch;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        attr->parSkip = 0;
        attr->faceName = u"IPAMincho";
        return attr;
    }

    void StartTextPage(int width, int height, int size, int pitch)
    {
        StartPage(width, height);
        box = new CRenderTextBox(WritingDirection::kVertical);
        screen.Contents()->CRenderContainer::AddItem(box);
        box->SetAttr(NewTextAttr(size, pitch));
        box->m_layoutRect = box->m_hitRect = box->m_contentRect = Rect(0, 0, width, height);
        box->m_active = 1;
        box->m_font.size = static_cast<float>(size);
        box->m_font.flags = SRenderFont::kVertical;
        box->m_font.SetFace(u"IPAMincho");
        box->m_pen.width = 1;
        manager.SelectFont(&box->m_font, TRUE);
    }

    CRenderTextBox* box = nullptr;
};
