// Text attributes, texts and simple texts.
#include "bookfile/KVFText.h"

#include "bookfile/KVFAttributeFields.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"

namespace {

const KVFSetBitField<CKVFTextAtr, WORD> kWordFields[] = {
    {0xF511, KVF_TEXTATR_FONT_SIZE, &CKVFTextAtr::m_fontSize},
    {0xF512, KVF_TEXTATR_FONT_WIDTH, &CKVFTextAtr::m_fontWidth},
    {0xF513, KVF_TEXTATR_ESCAPEMENT, &CKVFTextAtr::m_escapement},
    {0xF514, KVF_TEXTATR_ORIENTATION, &CKVFTextAtr::m_orientation},
    {0xF515, KVF_TEXTATR_WEIGHT, &CKVFTextAtr::m_weight},
    {0xF519, KVF_TEXTATR_WORD_SPACE, &CKVFTextAtr::m_wordSpace},
    {0xF51A, KVF_TEXTATR_LETTER_SPACE, &CKVFTextAtr::m_letterSpace},
    {0xF5DD, KVF_TEXTATR_CHARACTER_SPACE, &CKVFTextAtr::m_characterSpace},
    {0xF51B, KVF_TEXTATR_BASELINE_SKIP, &CKVFTextAtr::m_baselineSkip},
    {0xF51C, KVF_TEXTATR_LINE_SPACE, &CKVFTextAtr::m_lineSpace},
    {0xF51D, KVF_TEXTATR_PARAGRAPH_INDENT, &CKVFTextAtr::m_paragraphIndent},
    {0xF51E, KVF_TEXTATR_PARAGRAPH_SKIP, &CKVFTextAtr::m_paragraphSkip},
    {0xF575, KVF_TEXTATR_RUBY_ALIGNMENT, &CKVFTextAtr::m_rubyAlignment},
    {0xF576, KVF_TEXTATR_RUBY_OVERHANG, &CKVFTextAtr::m_rubyOverhang},
    {0xF577, KVF_TEXTATR_EMPHASIS_DOT_POSITION, &CKVFTextAtr::m_emphasisDotPosition},
    {0xF579, KVF_TEXTATR_EMPHASIS_LINE_POSITION, &CKVFTextAtr::m_emphasisLinePosition},
    {0xF57A, KVF_TEXTATR_EMPHASIS_LINE_MODE, &CKVFTextAtr::m_emphasisLineMode},
    {0xF5F1, KVF_TEXTATR_PEN_WIDTH, &CKVFTextAtr::m_penWidth},
    {0xF53D, KVF_TEXTATR_COLUMN_COUNT, &CKVFTextAtr::m_columnCount},
    {0xF53E, KVF_TEXTATR_COLUMN_GAP, &CKVFTextAtr::m_columnGap},
    {0xF53C, KVF_TEXTATR_ALIGNMENT, &CKVFTextAtr::m_alignment},
};

const KVFSetBitField<CKVFTextAtr, DWORD> kDwordFields[] = {
    {0xF517, KVF_TEXTATR_TEXT_COLOR, &CKVFTextAtr::m_textColor},
    {0xF518, KVF_TEXTATR_TEXT_BACKGROUND_COLOR, &CKVFTextAtr::m_textBackgroundColor},
    {0xF5F2, KVF_TEXTATR_PEN_COLOR, &CKVFTextAtr::m_penColor},
};

// Bytes a decoded text takes in its record, its terminator included.
size_t TextRoom(WORD length) { return (length & ~1u) + 2; }

} // namespace

KVFEmphasisDotRecord* KVFCopyEmphasisDot(const KVFEmphasisDotRecord* record)
{
    if (!record)
        return nullptr;
    return static_cast<KVFEmphasisDotRecord*>(
        KVFCopyParameter(record, sizeof(KVFEmphasisDotRecord) + TextRoom(record->length)));
}

KVFCountedText* KVFCopyCountedText(const KVFCountedText* record)
{
    if (!record)
        return nullptr;
    return static_cast<KVFCountedText*>(KVFCopyParameter(record, sizeof(KVFCountedText) + TextRoom(record->length)));
}

CKVFTextAtr::CKVFTextAtr() { TakeBookDefaults(); }

CKVFTextAtr::~CKVFTextAtr()
{
    KVFFreeParameter(m_pEmphasisDot);
    KVFFreeParameter(m_pFaceName);
}

void CKVFTextAtr::TakeBookDefaults()
{
    KVFTakeBookDefaults([this](const CKVFReader&, const CKVFBookAtr& book) {
        m_rubyAlignment = book.m_rubyAlignment;
        m_rubyOverhang = book.m_rubyOverhang;
        m_emphasisDotPosition = book.m_emphasisDotPosition;
        m_emphasisLinePosition = book.m_emphasisLinePosition;
        m_emphasisLineMode = book.m_emphasisLineMode;
        m_pEmphasisDot = KVFCopyEmphasisDot(book.m_pEmphasisDot);
    });
}

int CKVFTextAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (KVFApplySetBitField(*this, m_setBits, *tag, kWordFields) ||
        KVFApplySetBitField(*this, m_setBits, *tag, kDwordFields))
        return KVF_TAG_TAKEN;
    switch (tag->code) {
    case 0xF578:
        if (!(m_setBits & KVF_TEXTATR_EMPHASIS_DOT) && tag->OwnsParameter()) {
            // The object's own record replaces the book's copy.
            KVFFreeParameter(m_pEmphasisDot);
            m_pEmphasisDot = static_cast<KVFEmphasisDotRecord*>(tag->TakeParam());
            m_setBits |= KVF_TEXTATR_EMPHASIS_DOT;
        }
        return KVF_TAG_TAKEN;
    case 0xF516:
        if (!(m_setBits & KVF_TEXTATR_FACE_NAME) && tag->OwnsParameter()) {
            KVFFreeParameter(m_pFaceName);
            m_pFaceName = static_cast<KVFCountedText*>(tag->TakeParam());
            m_setBits |= KVF_TEXTATR_FACE_NAME;
        }
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}

void CKVFTextAtr::MergeFrom(const CKVFTextAtr& other)
{
    const DWORD wanted = other.m_setBits & ~m_setBits;
    KVFMergeSetBitFields(*this, other, wanted, kWordFields);
    KVFMergeSetBitFields(*this, other, wanted, kDwordFields);
    if ((wanted & KVF_TEXTATR_EMPHASIS_DOT) && other.m_pEmphasisDot) {
        KVFFreeParameter(m_pEmphasisDot);
        m_pEmphasisDot = KVFCopyEmphasisDot(other.m_pEmphasisDot);
    }
    if ((wanted & KVF_TEXTATR_FACE_NAME) && other.m_pFaceName) {
        KVFFreeParameter(m_pFaceName);
        m_pFaceName = KVFCopyCountedText(other.m_pFaceName);
    }
    m_setBits |= other.m_setBits;
}

int CKVFText::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_LINK) {
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    }
    int result = CKVFTextAtr::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFText::LoadStream(CKVFObjectAccess* access)
{
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    return !m_attributeLink || KVFMergeLinkedAttributes<CKVFTextAtr>(access->m_reader, m_attributeLink, *this);
}
