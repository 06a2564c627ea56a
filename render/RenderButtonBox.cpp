// The picture button: its state pictures, loading and drawing.
#include "render/RenderButtonBox.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFImage.h"
#include "bookfile/KVFReader.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderController.h"
#include "render/RenderImage.h"
#include "render/RenderState.h"

// Keeps one picture per button state and shows the one that matches the shared record, falling
// back to picture 0. Loading fills the picture table, drawing picks from it, and releasing frees
// it and detaches the box from its record before the base content goes.
CRenderButtonBox::~CRenderButtonBox() { ReleaseContent(); }

void CRenderButtonBox::FreePictures()
{
    // m_image only points into m_pictures, so it is cleared before the records it may refer to are
    // freed.
    m_image = nullptr;
    for (SRenderImage*& picture : m_pictures)
        FreeImageRecord(picture);
}

void CRenderButtonBox::ReleaseContent()
{
    FreePictures();
    if (m_record) {
        m_record->RemovePart(this);
        m_record = nullptr;
    }
    CRenderBox::ReleaseContent();
}

void CRenderButtonBox::SetImageFlags(UINT flags)
{
    m_imageFlags = flags;
    for (SRenderImage* picture : m_pictures)
        if (picture)
            ApplyImageFlags(*picture, flags);
}

bool CRenderButtonBox::LoadPictures(const CKVFButton* button)
{
    CKVFReader* reader = GetBookReader();
    if (!reader || !button)
        return false;
    for (int state = 0; state < kStateCount; ++state) {
        const DWORD id = button->m_statePictureIds[state];
        // An id of 0 leaves the state without a picture, which is not a failure.
        if (id == 0)
            continue;
        CKVFObject* object = reader->GetObject(id, 0);
        if (!object)
            return false;
        bool loaded = true;
        if (object->m_type == KVF_TYPE_IMAGE) {
            m_pictures[state] = new SRenderImage;
            loaded = LoadImageRecord(m_pictures[state], static_cast<const CKVFImage*>(object)) != 0;
        }
        // The object is released before the result is tested, so a failed load does not leak it.
        reader->ReleaseObject(object);
        if (!loaded)
            return false;
    }
    return true;
}

BOOL CRenderButtonBox::LoadButton(const CKVFObject* block, const CKVFButton* button, SRatio textScale,
                                  const RECT* parentRect)
{
    // A failure halfway may leave some pictures loaded; ReleaseContent drops them.
    if (!LoadPictureBlock(block, textScale, parentRect) || !LoadPictures(button)) {
        ReleaseContent();
        return FALSE;
    }
    return TRUE;
}

DWORD CRenderButtonBox::Draw(DWORD flags)
{
    const int state = m_record ? m_record->m_state : 0;
    // The choice is repeated on each draw, so a state change shows at the next one.
    m_image = (state >= 0 && state < kStateCount && m_pictures[state]) ? m_pictures[state] : m_pictures[0];
    IRenderController* controller = GetReaderController();
    if (m_record && m_active && controller && controller->IsInteractive() && !(flags & DrawFlag::kMeasureOnly))
        m_record->m_shown = 1;
    return CRenderImageBox::Draw(flags);
}
