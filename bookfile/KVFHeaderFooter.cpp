// Headers and footers, mini pages and canvases.
#include "bookfile/KVFHeaderFooter.h"

#include "bookfile/KVFTagCodes.h"

// Turns the tags of page containers into fields, each class handling its own codes and passing the
// rest up: mini page or canvas first, then the shared frame and color settings, then the object
// base and last the stream part.
int CKVFHeaderFooter::ApplyTag(tagKVFTag* tag, int mode)
{
    // Keeps the low 16 bits, so 0x00010005 is stored as 5; the two colors need the full value and
    // read it again.
    const WORD word = static_cast<WORD>(tag->GetValue());
    switch (tag->code) {
    case KVF_TAG_FRAME_STYLE:
        m_frameStyle = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_BACKGROUND_COLOR:
        m_backgroundColor = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_DIRECTION:
        m_directionCode = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_FRAME_WIDTH:
        m_frameWidth = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_FRAME_COLOR:
        m_frameColor = tag->GetValue();
        return KVF_TAG_TAKEN;
    default:
        break;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

CKVFMiniPage::~CKVFMiniPage() { KVFFreeParameter(m_pBackground); }

int CKVFMiniPage::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_BACKGROUND:
        // A tag that owns no parameter still counts as taken but leaves the earlier background in
        // place. Otherwise the old record is freed first, so a repeated tag does not leak it.
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pBackground);
            m_pBackground = static_cast<KVFBackgroundRecord*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    case KVF_TAG_MINI_PAGE_WIDTH:
        m_width = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_MINI_PAGE_HEIGHT:
        m_height = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        return CKVFHeaderFooter::ApplyTag(tag, mode);
    }
}

int CKVFCanvas::ApplyTag(tagKVFTag* tag, int mode)
{
    const WORD word = static_cast<WORD>(tag->GetValue());
    switch (tag->code) {
    case KVF_TAG_RULE_CODE:
        m_ruleCode = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_CANVAS_WIDTH:
        m_width = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_CANVAS_HEIGHT:
        m_height = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_SHOW_ORDER_OPTIONS:
        m_modeWord = word;
        return KVF_TAG_TAKEN;
    default:
        return CKVFHeaderFooter::ApplyTag(tag, mode);
    }
}
