// Block objects: the block attribute object, the block (an area whose stream names its content)
// and the block list, a block that chains with others into one flow of text.
#pragma once

#include "bookfile/CodeUnitSet.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

// Set bits of the block attribute fields.
enum : DWORD {
    KVF_BLOCKATR_WIDTH = 0x1,
    KVF_BLOCKATR_HEIGHT = 0x2,
    KVF_BLOCKATR_RULE_CODE = 0x4,
    KVF_BLOCKATR_BACKGROUND_COLOR = 0x8,
    KVF_BLOCKATR_DIRECTION = 0x10,
    KVF_BLOCKATR_FRAME_WIDTH = 0x20,
    KVF_BLOCKATR_FRAME_COLOR = 0x40,
    KVF_BLOCKATR_FRAME_STYLE = 0x80,
    KVF_BLOCKATR_HEAD_MARGIN = 0x100,
    KVF_BLOCKATR_SIDE_MARGIN = 0x200,
    KVF_BLOCKATR_FOOT_MARGIN = 0x400,
    KVF_BLOCKATR_BACKGROUND = 0x800,
};

class CKVFBlockAtr : public CKVFObject {
public:
    // The defaults, no bit set; the tag interpreter builds blocks in memory this way.
    explicit CKVFBlockAtr(DWORD id = 0, WORD type = KVF_TYPE_BLOCK_ATR);
    ~CKVFBlockAtr() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    // Copies the fields set in other and unset here, then takes over other's set bits.
    void MergeFrom(const CKVFBlockAtr& other);

    DWORD m_setBits = 0;
    WORD m_width = 800;
    WORD m_height = 600;
    WORD m_ruleCode = 0x12;
    DWORD m_backgroundColor = 0xFF000000;
    WORD m_directionCode = KVF_DIRECTION_VERTICAL;
    WORD m_frameWidth = 0;
    DWORD m_frameColor = 0x00FFFFFF;
    WORD m_frameStyle = 1;
    WORD m_headMargin = 10;
    WORD m_sideMargin = 10;
    WORD m_footMargin = 10;
    KVFBackgroundRecord* m_pBackground = nullptr; // owned
};

class CKVFBlock : public CKVFBlockAtr, public CKVFStream {
public:
    explicit CKVFBlock(DWORD id = 0, WORD type = KVF_TYPE_BLOCK) : CKVFBlockAtr(id, type) {}
    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
    // Loads the stream, which must be exactly one link tag naming the block's content.
    BOOL LoadStream(CKVFObjectAccess* access) override;

    // Merges the linked block attribute object once the block's tags are complete; FALSE when the
    // link names anything else. The caller holds the reader's lock.
    BOOL TakeAttributes(CKVFReader* reader);
    // Summarises the characters of the block's content text for the search. The caller holds the
    // reader's lock.
    void FillCodeUnitFilter(CKVFReader* reader);

    DWORD m_attributeLink = 0;
    DWORD m_contentId = 0;
    CodeUnitSet m_codeUnits;
};

class CKVFBlockList : public CKVFBlock {
public:
    explicit CKVFBlockList(DWORD id = 0) : CKVFBlock(id, KVF_TYPE_BLOCK_LIST) {}
    int ApplyTag(tagKVFTag* tag, int mode) override;

    // The chain values handed to the text box the block list becomes: KVF_TAG_PREVIOUS_BLOCK_LIST is 0 in the first
    // member of a chain (and in a block list that stands alone), KVF_TAG_NEXT_BLOCK_LIST is 0 in the last.
    DWORD m_chainLinkF544 = 0;
    DWORD m_chainLinkF545 = 0;
    // KVF_TAG_BLOCK_LIST_VALUE, kept as the book gives it.
    WORD m_valueF55E = 0;
};
