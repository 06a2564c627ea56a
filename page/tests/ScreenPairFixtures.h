// Helpers of the controller's whole-book tests: a text long enough to fill several screens, and
// the pages of the pair on show.
#pragma once

#include "page/RenderScreen.h"
#include "page/ScreenViewManager.h"

#include <string>
#include <vector>

// A paragraph long enough to fill several screens of a 600 x 800 page at 100 %.
inline std::u16string LongText(int paragraphs)
{
    std::u16string text;
    for (int i = 0; i < paragraphs; ++i)
        text += u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
                u"ニャーニャー泣いていた事だけは記憶している。";
    return text;
}

// The pages of the screens on show, first screen first; 0 for a blank screen.
inline std::vector<DWORD> PairPagesOf(CScreenViewManager& controller)
{
    std::vector<DWORD> out;
    for (CRenderScreen* s : {controller.FirstScreen(), controller.SecondScreen()})
        if (s != nullptr)
            out.push_back((s->m_flags & RENDER_SCREEN_BLANK) ? 0 : s->m_pageId);
    return out;
}
