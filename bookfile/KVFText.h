// Text objects: the text attribute object with the defaults the open book gives, the text (UTF-16
// characters mixed with tags) and the simple text.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

// Set bits of the text attribute fields.
enum : DWORD {
    KVF_TEXTATR_FONT_SIZE = 0x1,
    KVF_TEXTATR_FONT_WIDTH = 0x2,
    KVF_TEXTATR_ESCAPEMENT = 0x4,
    KVF_TEXTATR_ORIENTATION = 0x8,
    KVF_TEXTATR_WEIGHT = 0x10,
    KVF_TEXTATR_TEXT_COLOR = 0x20,
    KVF_TEXTATR_TEXT_BACKGROUND_COLOR = 0x40,
    KVF_TEXTATR_WORD_SPACE = 0x80,
    KVF_TEXTATR_LETTER_SPACE = 0x100,
    KVF_TEXTATR_CHARACTER_SPACE = 0x200,
    KVF_TEXTATR_BASELINE_SKIP = 0x400,
    KVF_TEXTATR_LINE_SPACE = 0x800,
    KVF_TEXTATR_PARAGRAPH_INDENT = 0x1000,
    KVF_TEXTATR_PARAGRAPH_SKIP = 0x2000,
    KVF_TEXTATR_RUBY_ALIGNMENT = 0x4000,
    KVF_TEXTATR_RUBY_OVERHANG = 0x8000,
    KVF_TEXTATR_EMPHASIS_DOT_POSITION = 0x10000,
    KVF_TEXTATR_EMPHASIS_LINE_POSITION = 0x20000,
    KVF_TEXTATR_EMPHASIS_LINE_MODE = 0x40000,
    KVF_TEXTATR_PEN_WIDTH = 0x80000,
    KVF_TEXTATR_PEN_COLOR = 0x100000,
    KVF_TEXTATR_COLUMN_COUNT = 0x200000,
    KVF_TEXTATR_COLUMN_GAP = 0x400000,
    KVF_TEXTATR_ALIGNMENT = 0x800000,
    KVF_TEXTATR_EMPHASIS_DOT = 0x1000000,
    KVF_TEXTATR_FACE_NAME = 0x2000000,
};

class CKVFTextAtr : public CKVFObject {
public:
    // Defaults, with the ruby and emphasis values taken from the book open in the reader window.
    CKVFTextAtr();
    ~CKVFTextAtr() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    // Copies the fields set in other and unset here (records into new records), then takes over
    // other's set bits.
    void MergeFrom(const CKVFTextAtr& other);

    DWORD m_setBits = 0;
    WORD m_fontSize = 200;
    WORD m_fontWidth = 0xFFF6;
    WORD m_escapement = 0;
    WORD m_orientation = 0;
    WORD m_weight = 400;
    DWORD m_textColor = 0x00FFFFFF;
    DWORD m_textBackgroundColor = 0xFFFFFFFF;
    WORD m_wordSpace = 50;
    WORD m_letterSpace = 0;
    WORD m_characterSpace = 0;
    WORD m_baselineSkip = 350;
    WORD m_lineSpace = 5;
    WORD m_paragraphIndent = 200;
    WORD m_paragraphSkip = 350;
    WORD m_rubyAlignment = 1;
    WORD m_rubyOverhang = 0;
    WORD m_emphasisDotPosition = 0;
    WORD m_emphasisLinePosition = 0;
    WORD m_emphasisLineMode = 1;
    WORD m_penWidth = 4;
    DWORD m_penColor = 0x00FFFFFF;
    WORD m_columnCount = 1;
    WORD m_columnGap = 0;
    WORD m_alignment = 1;
    KVFEmphasisDotRecord* m_pEmphasisDot = nullptr; // owned; the book's copy until a tag gives one
    KVFCountedText* m_pFaceName = nullptr; // owned

private:
    void TakeBookDefaults();
};

class CKVFText : public CKVFTextAtr, public CKVFStream {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
    // Loads the stream, then merges the linked text attribute object.
    BOOL LoadStream(CKVFObjectAccess* access) override;

    DWORD m_attributeLink = 0;
};

class CKVFSimpleText : public CKVFText {};

// Copies of the decoded records, sized by their text (terminator included); null when memory
// runs out or record is null.
KVFEmphasisDotRecord* KVFCopyEmphasisDot(const KVFEmphasisDotRecord* record);
KVFCountedText* KVFCopyCountedText(const KVFCountedText* record);
