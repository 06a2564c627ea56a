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

// Each row ties a tag code to its set bit and its member. ApplyTag and MergeFrom both run over
// these tables, so a field added here is both read and merged.
const WordField kWordFields[] = {
    {KVF_TAG_TOP_MARGIN, KVF_PAGEATR_TOP_MARGIN, &CKVFPageAtr::m_topMargin},
    {KVF_TAG_HEADER_HEIGHT, KVF_PAGEATR_HEADER_HEIGHT, &CKVFPageAtr::m_headerHeight},
    {KVF_TAG_HEADER_GAP, KVF_PAGEATR_HEADER_GAP, &CKVFPageAtr::m_headerGap},
    {KVF_TAG_ODD_LEFT_MARGIN, KVF_PAGEATR_ODD_LEFT_MARGIN, &CKVFPageAtr::m_oddLeftMargin},
    {KVF_TAG_EVEN_LEFT_MARGIN, KVF_PAGEATR_EVEN_LEFT_MARGIN, &CKVFPageAtr::m_evenLeftMargin},
    {KVF_TAG_TEXT_HEIGHT, KVF_PAGEATR_TEXT_HEIGHT, &CKVFPageAtr::m_textHeight},
    {KVF_TAG_TEXT_WIDTH, KVF_PAGEATR_TEXT_WIDTH, &CKVFPageAtr::m_textWidth},
    {KVF_TAG_FOOTER_OFFSET, KVF_PAGEATR_FOOTER_OFFSET, &CKVFPageAtr::m_footerOffset},
    {KVF_TAG_FOOTER_HEIGHT, KVF_PAGEATR_FOOTER_HEIGHT, &CKVFPageAtr::m_footerHeight},
    {KVF_TAG_DIRECTION, KVF_PAGEATR_DIRECTION, &CKVFPageAtr::m_directionCode},
    {KVF_TAG_BLANK_PAGE_STYLE, KVF_PAGEATR_BLANK_PAGE_STYLE, &CKVFPageAtr::m_blankPageStyle},
    {KVF_TAG_SPREAD_CODE, KVF_PAGEATR_SPREAD_CODE, &CKVFPageAtr::m_spreadCode},
    {KVF_TAG_SHOW_ORDER_OPTIONS, KVF_PAGEATR_SHOW_ORDER_OPTIONS, &CKVFPageAtr::m_showOrderOptions},
};

const DwordField kDwordFields[] = {
    {KVF_TAG_ODD_HEADER, KVF_PAGEATR_ODD_HEADER, &CKVFPageAtr::m_oddHeaderId},
    {KVF_TAG_EVEN_HEADER, KVF_PAGEATR_EVEN_HEADER, &CKVFPageAtr::m_evenHeaderId},
    {KVF_TAG_ODD_FOOTER, KVF_PAGEATR_ODD_FOOTER, &CKVFPageAtr::m_oddFooterId},
    {KVF_TAG_EVEN_FOOTER, KVF_PAGEATR_EVEN_FOOTER, &CKVFPageAtr::m_evenFooterId},
};

constexpr DWORD kShowOrderBits = KVF_PAGEATR_EVEN_FOOTER | KVF_PAGEATR_BACKGROUND;

} // namespace

CKVFPageAtr::CKVFPageAtr() { TakeBookDefaults(); }

CKVFPageAtr::~CKVFPageAtr() { KVFFreeParameter(m_pBackground); }

// Runs from the constructor, before any tag, so tags can replace these values. No bit is set in
// m_setBits: a default does not count as the page's own value and gives way in MergeFrom.
void CKVFPageAtr::TakeBookDefaults()
{
    KVFTakeBookDefaults([this](const CKVFReader& reader, const CKVFBookAtr& book) {
        if (reader.m_pBookHeader && reader.m_pBookHeader->layoutFlags == 16)
            m_directionCode = KVF_DIRECTION_HORIZONTAL;
        m_showOrderOptions = book.m_showOrderOptions;
    });
}

// State 0 is outside a show order list and state 2 is between its begin and end tags. The state
// lasts from call to call, so tags must arrive in file order.
int CKVFPageAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (m_showOrderState == 0) {
        if (KVFApplySetBitField(*this, m_setBits, *tag, kWordFields) ||
            KVFApplySetBitField(*this, m_setBits, *tag, kDwordFields))
            return KVF_TAG_TAKEN;
        if (tag->code == KVF_TAG_BACKGROUND) {
            // The first background wins. A later one is taken without being stored, and its
            // parameter stays with the tag.
            if (!(m_setBits & KVF_PAGEATR_BACKGROUND) && tag->OwnsParameter()) {
                m_pBackground = static_cast<KVFBackgroundRecord*>(tag->TakeParam());
                m_setBits |= KVF_PAGEATR_BACKGROUND;
            }
            return KVF_TAG_TAKEN;
        }
        if (tag->code == KVF_TAG_SHOW_ORDER_BEGIN) {
            m_showOrderState = 2;
            return KVF_TAG_TAKEN;
        }
        return CKVFObject::ApplyTag(tag, mode);
    }
    if (m_showOrderState == 2) {
        if (tag->code == KVF_TAG_SHOW_BLOCK || tag->code == KVF_TAG_WAIT) {
            if (!(m_setBits & kShowOrderBits))
                m_showOrderList.AddTail(CKVFShowOrder{tag->code, tag->GetValue()});
            return KVF_TAG_TAKEN;
        }
        // The bits are set only here, at the end of the list: set at its start, they would make
        // the check above drop every entry. Once they are set, a second list is read through but
        // adds nothing.
        if (tag->code == KVF_TAG_SHOW_ORDER_END) {
            m_showOrderState = 0;
            m_setBits |= kShowOrderBits;
            return KVF_TAG_TAKEN;
        }
        // Inside the list the margin, size and header tags are not looked up, and the base class
        // refuses them.
        return CKVFObject::ApplyTag(tag, mode);
    }
    return KVF_TAG_REFUSED;
}

// Fills only what this object has not set itself. With own bits 0011 and other bits 0110, wanted
// is 0100, and the bits end as 0111.
void CKVFPageAtr::MergeFrom(const CKVFPageAtr& other)
{
    DWORD wanted = other.m_setBits & ~m_setBits;
    KVFMergeSetBitFields(*this, other, wanted, kWordFields);
    KVFMergeSetBitFields(*this, other, wanted, kDwordFields);
    if ((wanted & KVF_PAGEATR_BACKGROUND) && other.m_pBackground) {
        KVFFreeParameter(m_pBackground);
        // The record is copied because each object frees its own background in its destructor;
        // sharing the pointer would free it twice.
        m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(other.m_pBackground, 6));
    }
    if (wanted & kShowOrderBits) {
        for (POSITION pos = other.m_showOrderList.GetHeadPosition(); pos;)
            m_showOrderList.AddTail(other.m_showOrderList.GetNext(pos));
    }
    // Merged fields now count as set, so when several sources are merged in turn the earlier one
    // wins.
    m_setBits |= other.m_setBits;
}

CKVFPage::~CKVFPage() { KVFFreeParameter(m_pContainedObjects); }

// The page's own three tags are tested before the show order state, so they are taken even inside
// a list. What the attribute part refuses goes on to the stream part.
int CKVFPage::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_LINK:
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_CONTAINED_OBJECTS:
        // A repeated list replaces the earlier one, which is freed first; the destructor frees the
        // last.
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pContainedObjects);
            m_pContainedObjects = static_cast<KVFObjectIdList*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    case KVF_TAG_PARENT_PAGE_TREE:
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
    // A link of 0 means the page has no shared attributes, and the load is then complete.
    if (!m_attributeLink)
        return TRUE;
    // The merge waits until the tags before the stream have marked their fields in m_setBits, so
    // that the page's own values can take precedence. If it fails, the load fails although the
    // stream is already in.
    return KVFMergeLinkedAttributes<CKVFPageAtr>(access->m_reader, m_attributeLink, *this);
}

// These starting values are written straight to the fields, without marking them in m_setBits.
CKVFWindow::CKVFWindow()
{
    m_topMargin = m_oddLeftMargin = m_evenLeftMargin = m_footerOffset = 10;
    m_spreadCode = 1;
}

// A window writes these fields without looking at m_setBits, so the last tag of a kind wins. Other
// tags go directly to CKVFObject and then the stream part, passing by the page attribute tables
// and the show order list.
int CKVFWindow::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_DIRECTION:
        m_directionCode = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_SHOW_ORDER_OPTIONS:
        m_showOrderOptions = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_WINDOW_WIDTH:
        // The window's size shares the text area fields of a page. The cast keeps the low 16 bits,
        // so 66136 would be stored as 600.
        m_textWidth = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_WINDOW_HEIGHT:
        m_textHeight = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        break;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}
