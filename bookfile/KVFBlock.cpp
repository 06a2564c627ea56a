// Block attributes, blocks and block lists.
#include "bookfile/KVFBlock.h"

#include "bookfile/KVFAttributeFields.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"

namespace {

// A table holds fields of one value type, so the WORD fields and the DWORD fields need one each.
// ApplyTag and MergeFrom both walk these tables, so a field added here is both read and merged.
const KVFSetBitField<CKVFBlockAtr, WORD> kWordFields[] = {
    {KVF_TAG_BLOCK_WIDTH, KVF_BLOCKATR_WIDTH, &CKVFBlockAtr::m_width},
    {KVF_TAG_BLOCK_HEIGHT, KVF_BLOCKATR_HEIGHT, &CKVFBlockAtr::m_height},
    {KVF_TAG_RULE_CODE, KVF_BLOCKATR_RULE_CODE, &CKVFBlockAtr::m_ruleCode},
    {KVF_TAG_DIRECTION, KVF_BLOCKATR_DIRECTION, &CKVFBlockAtr::m_directionCode},
    {KVF_TAG_FRAME_WIDTH, KVF_BLOCKATR_FRAME_WIDTH, &CKVFBlockAtr::m_frameWidth},
    {KVF_TAG_FRAME_STYLE, KVF_BLOCKATR_FRAME_STYLE, &CKVFBlockAtr::m_frameStyle},
    {KVF_TAG_HEAD_MARGIN, KVF_BLOCKATR_HEAD_MARGIN, &CKVFBlockAtr::m_headMargin},
    {KVF_TAG_SIDE_MARGIN, KVF_BLOCKATR_SIDE_MARGIN, &CKVFBlockAtr::m_sideMargin},
    {KVF_TAG_FOOT_MARGIN, KVF_BLOCKATR_FOOT_MARGIN, &CKVFBlockAtr::m_footMargin},
};

const KVFSetBitField<CKVFBlockAtr, DWORD> kDwordFields[] = {
    {KVF_TAG_BACKGROUND_COLOR, KVF_BLOCKATR_BACKGROUND_COLOR, &CKVFBlockAtr::m_backgroundColor},
    {KVF_TAG_FRAME_COLOR, KVF_BLOCKATR_FRAME_COLOR, &CKVFBlockAtr::m_frameColor},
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
    // The background is an owned record, not a number, so it cannot go through the tables. The
    // first one still wins: a later background tag counts as taken, but its parameter stays with
    // the tag.
    if (tag->code == KVF_TAG_BACKGROUND) {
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
    // Worked out before m_setBits changes. With other's bits 0x3 and 0x1 here, wanted is 0x2: only
    // the height is copied, the width set here stays, and the bits end as 0x3.
    const DWORD wanted = other.m_setBits & ~m_setBits;
    KVFMergeSetBitFields(*this, other, wanted, kWordFields);
    KVFMergeSetBitFields(*this, other, wanted, kDwordFields);
    if ((wanted & KVF_BLOCKATR_BACKGROUND) && other.m_pBackground) {
        KVFFreeParameter(m_pBackground);
        // Each object frees its own background in its destructor, so the record is copied, not
        // shared.
        m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(other.m_pBackground, 6));
    }
    m_setBits |= other.m_setBits;
}

int CKVFBlock::ApplyTag(tagKVFTag* tag, int mode)
{
    // Only the id is kept here, and a later link replaces it. The merge waits for TakeAttributes,
    // because values merged earlier would set their bits and shut out the block's own tags.
    if (tag->code == KVF_TAG_LINK) {
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    }
    int result = CKVFBlockAtr::ApplyTag(tag, mode);
    // The stream part is offered only the tags that the attribute classes refuse.
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFBlock::LoadStream(CKVFObjectAccess* access)
{
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    CKVFBufStreamAccess content(m_pData, m_decodedLength);
    tagKVFTag link;
    // The position must equal the size after the one tag, so a stream with anything behind the
    // link is refused as well.
    if (!content.ReadTag(&link, nullptr, nullptr) || link.code != KVF_TAG_LINK || content.m_position != content.m_size)
        return FALSE;
    m_contentId = link.GetValue();
    return TRUE;
}

BOOL CKVFBlock::TakeAttributes(CKVFReader* reader)
{
    // A block without a link succeeds with its own values and defaults.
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
    // Content that is not a text leaves the set untouched, while a text that is not loaded passes
    // length 0 and so clears it. The set is built before the release because the text's data
    // belongs to the content object.
    if (const CKVFText* text = dynamic_cast<const CKVFText*>(content))
        BuildStreamCodeUnitSet(&m_codeUnits, text->m_pData, text->IsLoaded() ? text->m_decodedLength : 0);
    reader->ReleaseObject(content);
    if (pending)
        reader->SetPendingException(pending);
}

int CKVFBlockList::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_PREVIOUS_BLOCK_LIST:
        m_chainLinkF544 = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_NEXT_BLOCK_LIST:
        m_chainLinkF545 = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_BLOCK_LIST_VALUE:
        // Keeps the low 16 bits: 0x12345 would be stored as 0x2345.
        m_valueF55E = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        // Other tags pass on through the block's link, its attribute fields and then its stream.
        return CKVFBlock::ApplyTag(tag, mode);
    }
}
