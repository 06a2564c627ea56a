// The book attribute object and the page tree.
#include "bookfile/KVFBookAtr.h"

#include "bookfile/KVFFont.h"
#include "bookfile/KVFFontRegistrar.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"

CKVFBookAtr::~CKVFBookAtr() { KVFFreeParameter(m_pEmphasisDot); }

int CKVFBookAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    // The low 16 bits serve the WORD fields; the cases that store object ids call GetValue again
    // for the full 32 bits.
    WORD word = static_cast<WORD>(tag->GetValue());
    switch (tag->code) {
    case KVF_TAG_RUBY_ALIGN:
        m_rubyAlignment = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_RUBY_OVERHANG:
        m_rubyOverhang = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_EMP_DOTS_POSITION:
        m_emphasisDotPosition = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_EMP_LINE_POSITION:
        m_emphasisLinePosition = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_EMP_LINE_MODE:
        m_emphasisLineMode = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_PAGE_TREE:
        m_pageTreeId = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_SHOW_ORDER_OPTIONS:
        m_showOrderOptions = word;
        return KVF_TAG_TAKEN;
    case KVF_TAG_EMBEDDED_FONT:
        m_embeddedFontIds.push_back(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_EMP_DOTS_CODE:
        // The old record is freed before the new one is taken over, so the last dot record wins. A
        // tag that owns no parameter is still taken but leaves the earlier record in place.
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pEmphasisDot);
            m_pEmphasisDot = static_cast<KVFEmphasisDotRecord*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}

BOOL CKVFBookAtr::RegisterEmbeddedFonts(CKVFReader* reader, IKVFFontRegistrar* registrar)
{
    if (!reader || !registrar)
        return FALSE;
    BOOL allAdded = TRUE;
    for (DWORD id : m_embeddedFontIds) {
        CKVFObject* object = reader->GetObject(id, KVF_LOAD_NORMAL);
        // The order matters: the null test guards the type test, and the type test must pass
        // before the cast to CKVFFont. A failure only clears the result, so the remaining fonts
        // are still tried.
        if (!object || object->m_type != KVF_TYPE_FONT || !registrar->AddEmbeddedFont(static_cast<CKVFFont*>(object)))
            allAdded = FALSE;
        // Reached on every pass, including for an object of another type or a font that was not
        // added.
        reader->ReleaseObject(object);
    }
    return allAdded;
}

CKVFPageTree::~CKVFPageTree() { KVFFreeParameter(m_pPageIds); }

int CKVFPageTree::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code != KVF_TAG_PAGE_LIST)
        return CKVFObject::ApplyTag(tag, mode);
    // A later page list replaces the whole earlier one; the two are not joined.
    if (tag->OwnsParameter()) {
        KVFFreeParameter(m_pPageIds);
        m_pPageIds = static_cast<KVFObjectIdList*>(tag->TakeParam());
    }
    return KVF_TAG_TAKEN;
}
