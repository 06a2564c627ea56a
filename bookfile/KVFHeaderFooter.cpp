// Headers and footers, mini pages and canvases.
#include "bookfile/KVFHeaderFooter.h"

int CKVFHeaderFooter::ApplyTag(tagKVFTag* tag, int mode)
{
    const WORD word = static_cast<WORD>(tag->GetValue());
    switch (tag->code) {
    case 0xF52E:
        m_frameStyle = word;
        return KVF_TAG_TAKEN;
    case 0xF534:
        m_backgroundColor = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF535:
        m_directionCode = word;
        return KVF_TAG_TAKEN;
    case 0xF536:
        m_frameWidth = word;
        return KVF_TAG_TAKEN;
    case 0xF537:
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
    case 0xF529:
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pBackground);
            m_pBackground = static_cast<KVFBackgroundRecord*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    case 0xF541:
        m_width = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF542:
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
    case 0xF533:
        m_ruleCode = word;
        return KVF_TAG_TAKEN;
    case 0xF551:
        m_width = word;
        return KVF_TAG_TAKEN;
    case 0xF552:
        m_height = word;
        return KVF_TAG_TAKEN;
    case 0xF5DA:
        m_modeWord = word;
        return KVF_TAG_TAKEN;
    default:
        return CKVFHeaderFooter::ApplyTag(tag, mode);
    }
}
