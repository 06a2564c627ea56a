// Containers with a stream of their own: the header and footer of a page, and the mini page and
// canvas built on them. A later tag replaces an earlier value (no set bits).
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

class CKVFHeaderFooter : public CKVFObject, public CKVFStream {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }

    WORD m_directionCode = KVF_DIRECTION_VERTICAL;
    DWORD m_backgroundColor = 0xFF000000;
    WORD m_frameWidth = 0;
    DWORD m_frameColor = 0x00FFFFFF;
    WORD m_frameStyle = 1;
};

class CKVFMiniPage : public CKVFHeaderFooter {
public:
    ~CKVFMiniPage() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;

    WORD m_width = 800;
    WORD m_height = 600;
    KVFBackgroundRecord* m_pBackground = nullptr; // owned
};

class CKVFCanvas : public CKVFHeaderFooter {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;

    WORD m_width = 800;
    WORD m_height = 600;
    WORD m_ruleCode = 0x22;
    // 0xFFFF: the page's show-order options apply.
    WORD m_modeWord = 0xFFFF;
};
