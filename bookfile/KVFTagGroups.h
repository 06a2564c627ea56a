// The book's group tags: each opens a group (an italic run, a gaiji, a button range, ruby, a
// yokomoji, emphasis, a drop cap, a box koma, ...) that its end tag closes. The layout's pairing
// of tags, its element walk and its komas take their begin and end tags from here.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

inline bool KVFIsGroupBeginTag(WORD code)
{
    switch (code) {
    case KVF_TAG_ITALIC_BEGIN:
    case KVF_TAG_GAIJI_BEGIN:
    case KVF_TAG_BUTTON_BEGIN:
    case KVF_TAG_RUBY_GROUP_BEGIN:
    case KVF_TAG_RUBY_BEGIN:
    case KVF_TAG_RUBY_TEXT:
    case KVF_TAG_YOKOMOJI_BEGIN:
    case KVF_TAG_TATE_BEGIN:
    case KVF_TAG_NEKASE_BEGIN:
    case KVF_TAG_SUP_BEGIN:
    case KVF_TAG_SUB_BEGIN:
    case KVF_TAG_KOMA_BEGIN:
    case KVF_TAG_EMP_DOTS_BEGIN:
    case KVF_TAG_EMP_LINE_BEGIN:
    case KVF_TAG_DROP_CAP_BEGIN:
    case KVF_TAG_BOX_KOMA_BEGIN:
    case KVF_TAG_AUTO_SPACING_BEGIN:
        return true;
    default:
        return false;
    }
}

inline bool KVFIsGroupEndTag(WORD code)
{
    switch (code) {
    case KVF_TAG_ITALIC_END:
    case KVF_TAG_GAIJI_END:
    case KVF_TAG_BUTTON_END:
    case KVF_TAG_RUBY_GROUP_END:
    case KVF_TAG_RUBY_BASE:
    case KVF_TAG_RUBY_END:
    case KVF_TAG_YOKOMOJI_END:
    case KVF_TAG_TATE_END:
    case KVF_TAG_NEKASE_END:
    case KVF_TAG_SUP_END:
    case KVF_TAG_SUB_END:
    case KVF_TAG_KOMA_END:
    case KVF_TAG_EMP_DOTS_END:
    case KVF_TAG_EMP_LINE_END:
    case KVF_TAG_DROP_CAP_END:
    case KVF_TAG_BOX_KOMA_END:
    case KVF_TAG_AUTO_SPACING_END:
        return true;
    default:
        return false;
    }
}
