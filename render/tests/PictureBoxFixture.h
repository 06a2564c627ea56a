// The fixture of the image and button box tests: the picture book open in the render state,
// a recording drawing manager, and a page of 200 x 200 pixels whose contents panel holds the
// boxes.
#pragma once

#include "render/tests/PictureFixtures.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

class PictureBoxTest : public RenderStateTest {
protected:
    static constexpr LONG px = 7200;

    void SetUp() override
    {
        RenderStateTest::SetUp();
        picture_book::AddPictures(book);
        AddObjects(book);
        reader = book.Open();
        SetBookReader(reader.get());
        SetDrawContext(&manager);
        SetReaderController(&controller);
        SetFirstDrawTarget(page.get());
        screen.Contents()->SetLayoutRect(Rect(0, 0, 200 * px, 200 * px));
    }
    // Further objects of a test's book.
    virtual void AddObjects(ReaderTestBook&) {}

    // Puts the box on the page at (10, 20)-(110, 70) pixels, active.
    template <typename Box>
    Box* PlaceBox(Box* box)
    {
        screen.Contents()->CRenderContainer::AddItem(box);
        box->SetLayoutRect(Rect(10 * px, 20 * px, 110 * px, 70 * px));
        box->m_hitRect = box->m_layoutRect;
        box->m_active = 1;
        return box;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    RecordingDrawContext manager;
    TestController controller;
    TestScreen screen;
    std::unique_ptr<gfx::Bitmap> page = gfx::Bitmap::Create(200, 200);
};
