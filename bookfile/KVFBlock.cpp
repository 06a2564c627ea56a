// Block attributes, blocks and block lists.
#include "bookfile/KVFBlock.h"

#include "bookfile/KVFAttributeFields.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFText.h"

namespace {

const KVFSetBitField<CKVFBlockAtr, WORD> kWordFields[] = {
    {0xF531, KVF_BLOCKATR_WIDTH, &CKVFBlockAtr::m_width},
    {0xF532, KVF_BLOCKATR_HEIGHT, &CKVFBlockAtr::m_height},
    {0xF533, KVF_BLOCKATR_RULE_CODE, &CKVFBlockAtr::m_ruleCode},
    {0xF535, KVF_BLOCKATR_DIRECTION, &CKVFBlockAtr::m_directionCode},
    {0xF536, KVF_BLOCKATR_FRAME_WIDTH, &CKVFBlockAtr::m_frameWidth},
    {0xF52E, KVF_BLOCKATR_FRAME_STYLE, &CKVFBlockAtr::m_frameStyle},
    {0xF538, KVF_BLOCKATR_HEAD_MARGIN, &CKVFBlockAtr::m_headMargin},
    {0xF539, KVF_BLOCKATR_SIDE_MARGIN, &CKVFBlockAtr::m_sideMargin},
    {0xF53A, KVF_BLOCKATR_FOOT_MARGIN, &CKVFBlockAtr::m_footMargin},
};

const KVFSetBitField<CKVFBlockAtr, DWORD> kDwordFields[] = {
    {0xF534, KVF_BLOCKATR_BACKGROUND_COLOR, &CKVFBlockAtr::m_backgroundColor},
    {0xF537, KVF_BLOCKATR_FRAME_COLOR, &CKVFBlockAtr::m_frameColor},
};

} // namespace

CKVFBlockAtr::CKVFBlockAtr(DWORD id, WORD type)
{
    m_id = id;
    m_type = type;
}

CKVFBlockAtr::~CKVFBlockAtr() { KVFFreeParameter(m_pBackground); }

int CKVFBlockAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (KVFApplySetBitField(*this, m_setBits, *tag, kWordFields) ||
        KVFApplySetBitField(*this, m_setBits, *tag, kDwordFields))
        return KVF_TAG_TAKEN;
    if (tag->code == 0xF529) {
        if (!(m_setBits & KVF_BLOCKATR_BACKGROUND) && tag->OwnsParameter()) {
            m_pBackground = static_cast<KVFBackgroundRecord*>(tag->TakeParam());
            m_setBits |= KVF_BLOCKATR_BACKGROUND;
        }
        return KVF_TAG_TAKEN;
    }
    return CKVFObject::ApplyTag(tag, mode);
}

void CKVFBlockAtr::MergeFrom(const CKVFBlockAtr& other)
{
    const DWORD wanted = other.m_setBits & ~m_setBits;
    KVFMergeSetBitFields(*this, other, wanted, kWordFields);
    KVFMergeSetBitFields(*this, other, wanted, kDwordFields);
    if ((wanted & KVF_BLOCKATR_BACKGROUND) && other.m_pBackground) {
        KVFFreeParameter(m_pBackground);
        m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(other.m_pBackground, 6));
    }
    m_setBits |= other.m_setBits;
}

int CKVFBlock::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_LINK) {
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    }
    int result = CKVFBlockAtr::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFBlock::LoadStream(CKVFObjectAccess* access)
{
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    CKVFBufStreamAccess content(m_pData, m_decodedLength);
    tagKVFTag link;
    if (!content.ReadTag(&link, nullptr, nullptr) || link.code != KVF_TAG_LINK || content.m_position != content.m_size)
        return FALSE;
    m_contentId = link.GetValue();
    return TRUE;
}

BOOL CKVFBlock::TakeAttributes(CKVFReader* reader)
{
    return !m_attributeLink || KVFMergeLinkedAttributes<CKVFBlockAtr>(reader, m_attributeLink, *this);
}

void CKVFBlock::FillCodeUnitFilter(CKVFReader* reader)
{
    if (!m_contentId || !reader)
        return;
    // A load starts by discarding the calling thread's pending exception; the one its earlier
    // loads left is kept.
    CException* pending = reader->TakePendingException();
    CKVFObject* content = reader->GetObject(m_contentId, KVF_LOAD_LOCKED);
    if (const CKVFText* text = dynamic_cast<const CKVFText*>(content))
        BuildStreamCodeUnitSet(&m_codeUnits, text->m_pData, text->IsLoaded() ? text->m_decodedLength : 0);
    reader->ReleaseObject(content);
    if (pending)
        reader->SetPendingException(pending);
}

int CKVFBlockList::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case 0xF544:
        m_chainLinkF544 = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF545:
        m_chainLinkF545 = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF55E:
        m_valueF55E = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        return CKVFBlock::ApplyTag(tag, mode);
    }
}
