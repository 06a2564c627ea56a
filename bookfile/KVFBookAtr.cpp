// The book attribute object and the page tree.
#include "bookfile/KVFBookAtr.h"

#include "bookfile/KVFFont.h"
#include "bookfile/KVFFontRegistrar.h"
#include "bookfile/KVFReader.h"

CKVFBookAtr::~CKVFBookAtr() { KVFFreeParameter(m_pEmphasisDot); }

int CKVFBookAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    WORD word = static_cast<WORD>(tag->GetValue());
    switch (tag->code) {
    case 0xF575:
        m_rubyAlignment = word;
        return KVF_TAG_TAKEN;
    case 0xF576:
        m_rubyOverhang = word;
        return KVF_TAG_TAKEN;
    case 0xF577:
        m_emphasisDotPosition = word;
        return KVF_TAG_TAKEN;
    case 0xF579:
        m_emphasisLinePosition = word;
        return KVF_TAG_TAKEN;
    case 0xF57A:
        m_emphasisLineMode = word;
        return KVF_TAG_TAKEN;
    case 0xF57B:
        m_pageTreeId = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF5DA:
        m_showOrderOptions = word;
        return KVF_TAG_TAKEN;
    case 0xF5D8:
        m_embeddedFontIds.push_back(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF578:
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
        if (!object || object->m_type != KVF_TYPE_FONT || !registrar->AddEmbeddedFont(static_cast<CKVFFont*>(object)))
            allAdded = FALSE;
        reader->ReleaseObject(object);
    }
    return allAdded;
}

CKVFPageTree::~CKVFPageTree() { KVFFreeParameter(m_pPageIds); }

int CKVFPageTree::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code != 0xF55C)
        return CKVFObject::ApplyTag(tag, mode);
    if (tag->OwnsParameter()) {
        KVFFreeParameter(m_pPageIds);
        m_pPageIds = static_cast<KVFObjectIdList*>(tag->TakeParam());
    }
    return KVF_TAG_TAKEN;
}
