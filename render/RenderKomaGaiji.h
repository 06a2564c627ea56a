// CRenderKomaGaiji: an external character, drawn in a face of its own (a book's embedded font
// or an installed gaiji face) at the size of the text around it.
#pragma once

#include "render/RenderContainer.h"
#include "render/RenderFont.h"

class CRenderKomaGaiji : public CRenderKoma {
public:
    CRenderKomaGaiji() : CRenderKoma(KomaKind::kGaiji) {}
    // Its font is no longer current in the drawing manager.
    ~CRenderKomaGaiji() override;

    DWORD Draw(DWORD flags) override;

    // Selects a copy of the current font with the face (the first byteLength / 2 units of the
    // name) and returns the font it replaced. A name that does not fit the face field is
    // refused: nothing is selected and null returned.
    SRenderFont* SelectGaijiFont(int byteLength, const WCHAR* face);
    // Selects the font that was current before SelectGaijiFont again.
    void RestoreFont();

    SRenderFont m_font;
    SRenderFont* m_previousFont = nullptr;

private:
    SRenderFont m_drawFont; // m_font in device pixels while the koma draws
};
