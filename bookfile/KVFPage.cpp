// Page attributes with their show order, pages and windows.
#include "bookfile/KVFPage.h"

#include "bookfile/KVFAttributeFields.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"

#include <cstring>

namespace {

using WordField = KVFSetBitField<CKVFPageAtr, WORD>;
using DwordField = KVFSetBitField<CKVFPageAtr, DWORD>;

const WordField kWordFields[] = {
    {0xF521, KVF_PAGEATR_TOP_MARGIN, &CKVFPageAtr::m_topMargin},
    {0xF522, KVF_PAGEATR_HEADER_HEIGHT, &CKVFPageAtr::m_headerHeight},
    {0xF523, KVF_PAGEATR_HEADER_GAP, &CKVFPageAtr::m_headerGap},
    {0xF524, KVF_PAGEATR_ODD_LEFT_MARGIN, &CKVFPageAtr::m_oddLeftMargin},
    {0xF52C, KVF_PAGEATR_EVEN_LEFT_MARGIN, &CKVFPageAtr::m_evenLeftMargin},
    {0xF525, KVF_PAGEATR_TEXT_HEIGHT, &CKVFPageAtr::m_textHeight},
    {0xF526, KVF_PAGEATR_TEXT_WIDTH, &CKVFPageAtr::m_textWidth},
    {0xF527, KVF_PAGEATR_FOOTER_OFFSET, &CKVFPageAtr::m_footerOffset},
    {0xF528, KVF_PAGEATR_FOOTER_HEIGHT, &CKVFPageAtr::m_footerHeight},
    {0xF535, KVF_PAGEATR_DIRECTION, &CKVFPageAtr::m_directionCode},
    {0xF52A, KVF_PAGEATR_BLANK_PAGE_STYLE, &CKVFPageAtr::m_blankPageStyle},
    {0xF52B, KVF_PAGEATR_SPREAD_CODE, &CKVFPageAtr::m_spreadCode},
    {0xF5DA, KVF_PAGEATR_SHOW_ORDER_OPTIONS, &CKVFPageAtr::m_showOrderOptions},
};

const DwordField kDwordFields[] = {
    {0xF507, KVF_PAGEATR_ODD_HEADER, &CKVFPageAtr::m_oddHeaderId},
    {0xF508, KVF_PAGEATR_EVEN_HEADER, &CKVFPageAtr::m_evenHeaderId},
    {0xF509, KVF_PAGEATR_ODD_FOOTER, &CKVFPageAtr::m_oddFooterId},
    {0xF50A, KVF_PAGEATR_EVEN_FOOTER, &CKVFPageAtr::m_evenFooterId},
};

constexpr DWORD kShowOrderBits = KVF_PAGEATR_EVEN_FOOTER | KVF_PAGEATR_BACKGROUND;

} // namespace

CKVFPageAtr::CKVFPageAtr() { TakeBookDefaults(); }

CKVFPageAtr::~CKVFPageAtr() { KVFFreeParameter(m_pBackground); }

void CKVFPageAtr::TakeBookDefaults()
{
    KVFTakeBookDefaults([this](const CKVFReader& reader, const CKVFBookAtr& book) {
        if (reader.m_pBookHeader && reader.m_pBookHeader->layoutFlags == 16)
            m_directionCode = KVF_DIRECTION_HORIZONTAL;
        m_showOrderOptions = book.m_showOrderOptions;
    });
}

int CKVFPageAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (m_showOrderState == 0) {
        if (KVFApplySetBitField(*this, m_setBits, *tag, kWordFields) ||
            KVFApplySetBitField(*this, m_setBits, *tag, kDwordFields))
            return KVF_TAG_TAKEN;
        if (tag->code == 0xF529) {
            if (!(m_setBits & KVF_PAGEATR_BACKGROUND) && tag->OwnsParameter()) {
                m_pBackground = static_cast<KVFBackgroundRecord*>(tag->TakeParam());
                m_setBits |= KVF_PAGEATR_BACKGROUND;
            }
            return KVF_TAG_TAKEN;
        }
        if (tag->code == 0xF571) {
            m_showOrderState = 2;
            return KVF_TAG_TAKEN;
        }
        return CKVFObject::ApplyTag(tag, mode);
    }
    if (m_showOrderState == 2) {
        if (tag->code == 0xF52D || tag->code == 0xF5D4) {
            if (!(m_setBits & kShowOrderBits))
                m_showOrderList.AddTail(CKVFShowOrder{tag->code, tag->GetValue()});
            return KVF_TAG_TAKEN;
        }
        if (tag->code == 0xF572) {
            m_showOrderState = 0;
            m_setBits |= kShowOrderBits;
            return KVF_TAG_TAKEN;
        }
        return CKVFObject::ApplyTag(tag, mode);
    }
    return KVF_TAG_REFUSED;
}

void CKVFPageAtr::MergeFrom(const CKVFPageAtr& other)
{
    DWORD wanted = other.m_setBits & ~m_setBits;
    KVFMergeSetBitFields(*this, other, wanted, kWordFields);
    KVFMergeSetBitFields(*this, other, wanted, kDwordFields);
    if ((wanted & KVF_PAGEATR_BACKGROUND) && other.m_pBackground) {
        KVFFreeParameter(m_pBackground);
        m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(other.m_pBackground, 6));
    }
    if (wanted & kShowOrderBits) {
        for (POSITION pos = other.m_showOrderList.GetHeadPosition(); pos;)
            m_showOrderList.AddTail(other.m_showOrderList.GetNext(pos));
    }
    m_setBits |= other.m_setBits;
}

CKVFPage::~CKVFPage() { KVFFreeParameter(m_pContainedObjects); }

int CKVFPage::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_LINK:
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF50B:
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pContainedObjects);
            m_pContainedObjects = static_cast<KVFObjectIdList*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    case 0xF57C:
        m_parentPageTreeId = tag->GetValue();
        return KVF_TAG_TAKEN;
    default:
        break;
    }
    int result = CKVFPageAtr::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFPage::LoadStream(CKVFObjectAccess* access)
{
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    if (!m_attributeLink)
        return TRUE;
    return KVFMergeLinkedAttributes<CKVFPageAtr>(access->m_reader, m_attributeLink, *this);
}

CKVFWindow::CKVFWindow()
{
    m_topMargin = m_oddLeftMargin = m_evenLeftMargin = m_footerOffset = 10;
    m_spreadCode = 1;
}

int CKVFWindow::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case 0xF535:
        m_directionCode = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF5DA:
        m_showOrderOptions = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF5DB:
        m_textWidth = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF5DC:
        m_textHeight = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        break;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}
