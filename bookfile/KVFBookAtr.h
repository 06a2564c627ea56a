// The book attribute object at the root of a book, and the page tree with the reading order.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"

#include <vector>

class CKVFReader;
class IKVFFontRegistrar;

class CKVFBookAtr : public CKVFObject {
public:
    ~CKVFBookAtr() override;

    // A later tag replaces an earlier value; font ids are appended in order.
    int ApplyTag(tagKVFTag* tag, int mode) override;
    // Hands every font object of the font id list, in order, to the registrar. TRUE when each id
    // gave a font that was added (also for an empty list); an id that gives no font, or a font
    // that is not added, makes it FALSE after the others were tried.
    BOOL RegisterEmbeddedFonts(CKVFReader* reader, IKVFFontRegistrar* registrar);

    WORD m_rubyAlignment = 0;
    WORD m_rubyOverhang = 0;
    WORD m_emphasisDotPosition = 0;
    WORD m_emphasisLinePosition = 0;
    WORD m_emphasisLineMode = 0;
    DWORD m_pageTreeId = 0;
    WORD m_showOrderOptions = 0;
    std::vector<DWORD> m_embeddedFontIds;
    KVFEmphasisDotRecord* m_pEmphasisDot = nullptr; // owned
};

class CKVFPageTree : public CKVFObject {
public:
    ~CKVFPageTree() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;

    // Page ids in reading order; its info link names the page-position table.
    KVFObjectIdList* m_pPageIds = nullptr; // owned
};
