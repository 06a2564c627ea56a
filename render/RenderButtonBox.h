// CRenderButtonBox: the picture button, an image box that holds one picture per button state
// and shows the one of its button record's current state.
#pragma once

#include "render/RenderImageBox.h"

class CKVFButton;
class CRenderButtonInfo;

class CRenderButtonBox : public CRenderImageBox {
public:
    static constexpr int kStateCount = 4;

    CRenderButtonBox() : CRenderImageBox(BlockKind::kButtonBox) {}
    // Leaves its record's parts.
    ~CRenderButtonBox() override;

    // Shows the picture of the record's state, or the normal one when that state has none; an
    // interactive draw marks the record shown.
    DWORD Draw(DWORD flags) override;
    // Frees the pictures and leaves the record; safe to run more than once.
    void ReleaseContent() override;
    void SetImageFlags(UINT flags) override;

    // Loads the block and the four state pictures; 0 (and an empty box) when the block or a
    // named picture cannot be loaded.
    virtual BOOL LoadButton(const CKVFObject* block, const CKVFButton* button, SRatio textScale,
                            const RECT* parentRect);

    SRenderImage* m_pictures[kStateCount] = {};
    CRenderButtonInfo* m_record = nullptr; // not owned

private:
    void FreePictures();
    bool LoadPictures(const CKVFButton* button);
};
