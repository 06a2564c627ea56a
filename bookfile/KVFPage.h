// The page attribute object with its show order, the page, and the window that buttons open.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"
#include "platform/Collections.h"

// Set bits of the page attribute fields.
enum : DWORD {
    KVF_PAGEATR_TOP_MARGIN = 0x1,
    KVF_PAGEATR_HEADER_HEIGHT = 0x2,
    KVF_PAGEATR_HEADER_GAP = 0x4,
    KVF_PAGEATR_ODD_LEFT_MARGIN = 0x8,
    KVF_PAGEATR_EVEN_LEFT_MARGIN = 0x10,
    KVF_PAGEATR_TEXT_HEIGHT = 0x20,
    KVF_PAGEATR_TEXT_WIDTH = 0x40,
    KVF_PAGEATR_FOOTER_OFFSET = 0x80,
    KVF_PAGEATR_FOOTER_HEIGHT = 0x100,
    KVF_PAGEATR_DIRECTION = 0x200,
    KVF_PAGEATR_BLANK_PAGE_STYLE = 0x400,
    KVF_PAGEATR_SPREAD_CODE = 0x800,
    KVF_PAGEATR_SHOW_ORDER_OPTIONS = 0x1000,
    KVF_PAGEATR_ODD_HEADER = 0x2000,
    KVF_PAGEATR_EVEN_HEADER = 0x4000,
    KVF_PAGEATR_ODD_FOOTER = 0x8000,
    KVF_PAGEATR_EVEN_FOOTER = 0x10000,
    KVF_PAGEATR_BACKGROUND = 0x20000,
};

// Writing direction codes.
constexpr WORD KVF_DIRECTION_HORIZONTAL = 0x34;
constexpr WORD KVF_DIRECTION_VERTICAL = 0x41;

// One step of a page's show order: tag KVF_TAG_SHOW_BLOCK with a u32 block id, or KVF_TAG_WAIT with a u16.
struct CKVFShowOrder {
    WORD code = 0;
    DWORD value = 0;
};

// The 6-byte parameter of KVF_TAG_BACKGROUND: u16 mode, u32 image object id.
struct KVFBackgroundRecord {
    WORD mode() const { return LoadLE16(bytes); }
    DWORD imageId() const { return LoadLE32(bytes + 2); }
    BYTE bytes[6];
};

class CKVFPageAtr : public CKVFObject {
public:
    // Defaults, with those that depend on the book taken from the book open in the reader window.
    CKVFPageAtr();
    ~CKVFPageAtr() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    // Copies the fields set in other and unset here, then takes over other's set bits.
    void MergeFrom(const CKVFPageAtr& other);

    DWORD m_setBits = 0;
    int m_showOrderState = 0; // 2 inside a show-order block
    WORD m_topMargin = 0;
    WORD m_headerHeight = 0;
    WORD m_headerGap = 0;
    WORD m_oddLeftMargin = 0;
    WORD m_evenLeftMargin = 0;
    WORD m_textHeight = 800;
    WORD m_textWidth = 600;
    WORD m_footerOffset = 0;
    WORD m_footerHeight = 0;
    WORD m_directionCode = KVF_DIRECTION_VERTICAL;
    WORD m_blankPageStyle = 0;
    WORD m_spreadCode = 0;
    WORD m_showOrderOptions = 2;
    DWORD m_oddHeaderId = 0;
    DWORD m_evenHeaderId = 0;
    DWORD m_oddFooterId = 0;
    DWORD m_evenFooterId = 0;
    KVFBackgroundRecord* m_pBackground = nullptr; // owned
    CList<CKVFShowOrder> m_showOrderList{10};

private:
    void TakeBookDefaults();
};

class CKVFPage : public CKVFPageAtr, public CKVFStream {
public:
    ~CKVFPage() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
    // Loads the stream, then merges the linked page attribute object.
    BOOL LoadStream(CKVFObjectAccess* access) override;

    DWORD m_parentPageTreeId = 0;
    DWORD m_attributeLink = 0;
    KVFObjectIdList* m_pContainedObjects = nullptr; // owned
};

class CKVFWindow : public CKVFPage {
public:
    CKVFWindow();

    int ApplyTag(tagKVFTag* tag, int mode) override;
};
