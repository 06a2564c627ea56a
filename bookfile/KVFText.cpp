// Text attributes, texts and simple texts.
#include "bookfile/KVFText.h"

#include "bookfile/KVFAttributeFields.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"

namespace {

// Ties a tag code, a set bit and a member together for the two-byte fields. ApplyTag and MergeFrom
// both go through this table, so a new field needs one row here with a bit of its own, and the two
// stay in step. Fields that own a record are not listed, because they need freeing and copying.
const KVFSetBitField<CKVFTextAtr, WORD> kWordFields[] = {
    {KVF_TAG_FONT_SIZE, KVF_TEXTATR_FONT_SIZE, &CKVFTextAtr::m_fontSize},
    {KVF_TAG_FONT_WIDTH, KVF_TEXTATR_FONT_WIDTH, &CKVFTextAtr::m_fontWidth},
    {KVF_TAG_FONT_ESCAPEMENT, KVF_TEXTATR_ESCAPEMENT, &CKVFTextAtr::m_escapement},
    {KVF_TAG_FONT_ORIENTATION, KVF_TEXTATR_ORIENTATION, &CKVFTextAtr::m_orientation},
    {KVF_TAG_FONT_WEIGHT, KVF_TEXTATR_WEIGHT, &CKVFTextAtr::m_weight},
    {KVF_TAG_WORD_SPACE, KVF_TEXTATR_WORD_SPACE, &CKVFTextAtr::m_wordSpace},
    {KVF_TAG_LETTER_SPACE, KVF_TEXTATR_LETTER_SPACE, &CKVFTextAtr::m_letterSpace},
    {KVF_TAG_CHAR_SPACE, KVF_TEXTATR_CHARACTER_SPACE, &CKVFTextAtr::m_characterSpace},
    {KVF_TAG_BASELINE_SKIP, KVF_TEXTATR_BASELINE_SKIP, &CKVFTextAtr::m_baselineSkip},
    {KVF_TAG_LINE_SPACE, KVF_TEXTATR_LINE_SPACE, &CKVFTextAtr::m_lineSpace},
    {KVF_TAG_PAR_INDENT, KVF_TEXTATR_PARAGRAPH_INDENT, &CKVFTextAtr::m_paragraphIndent},
    {KVF_TAG_PAR_SKIP, KVF_TEXTATR_PARAGRAPH_SKIP, &CKVFTextAtr::m_paragraphSkip},
    {KVF_TAG_RUBY_ALIGN, KVF_TEXTATR_RUBY_ALIGNMENT, &CKVFTextAtr::m_rubyAlignment},
    {KVF_TAG_RUBY_OVERHANG, KVF_TEXTATR_RUBY_OVERHANG, &CKVFTextAtr::m_rubyOverhang},
    {KVF_TAG_EMP_DOTS_POSITION, KVF_TEXTATR_EMPHASIS_DOT_POSITION, &CKVFTextAtr::m_emphasisDotPosition},
    {KVF_TAG_EMP_LINE_POSITION, KVF_TEXTATR_EMPHASIS_LINE_POSITION, &CKVFTextAtr::m_emphasisLinePosition},
    {KVF_TAG_EMP_LINE_MODE, KVF_TEXTATR_EMPHASIS_LINE_MODE, &CKVFTextAtr::m_emphasisLineMode},
    {KVF_TAG_LINE_WIDTH, KVF_TEXTATR_PEN_WIDTH, &CKVFTextAtr::m_penWidth},
    {KVF_TAG_COLUMN_COUNT, KVF_TEXTATR_COLUMN_COUNT, &CKVFTextAtr::m_columnCount},
    {KVF_TAG_COLUMN_GAP, KVF_TEXTATR_COLUMN_GAP, &CKVFTextAtr::m_columnGap},
    {KVF_TAG_ALIGNMENT, KVF_TEXTATR_ALIGNMENT, &CKVFTextAtr::m_alignment},
};

// The same for the four-byte colours. They need a separate table because the member pointer type
// differs.
const KVFSetBitField<CKVFTextAtr, DWORD> kDwordFields[] = {
    {KVF_TAG_TEXT_COLOR, KVF_TEXTATR_TEXT_COLOR, &CKVFTextAtr::m_textColor},
    {KVF_TAG_TEXT_BG_COLOR, KVF_TEXTATR_TEXT_BACKGROUND_COLOR, &CKVFTextAtr::m_textBackgroundColor},
    {KVF_TAG_LINE_COLOR, KVF_TEXTATR_PEN_COLOR, &CKVFTextAtr::m_penColor},
};

// Bytes a decoded text takes in its record, its terminator included.
size_t TextRoom(WORD length) { return (length & ~1u) + 2; }

} // namespace

KVFEmphasisDotRecord* KVFCopyEmphasisDot(const KVFEmphasisDotRecord* record)
{
    if (!record)
        return nullptr;
    // The text lies directly behind the fixed part, so the size has to be worked out from its
    // length: a length of 6 adds 8 bytes, and an odd length of 5 is rounded down to 4 and adds 6.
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
    // Both records come either from a decoded tag or from a parameter copy, so they are released
    // as parameters and not with delete.
    KVFFreeParameter(m_pEmphasisDot);
    KVFFreeParameter(m_pFaceName);
}

void CKVFTextAtr::TakeBookDefaults()
{
    // The set bits stay untouched here: these values count as defaults, so the object's own tags
    // and a later merge can still replace them.
    KVFTakeBookDefaults([this](const CKVFReader&, const CKVFBookAtr& book) {
        m_rubyAlignment = book.m_rubyAlignment;
        m_rubyOverhang = book.m_rubyOverhang;
        m_emphasisDotPosition = book.m_emphasisDotPosition;
        m_emphasisLinePosition = book.m_emphasisLinePosition;
        m_emphasisLineMode = book.m_emphasisLineMode;
        // A copy, since this object frees its record itself and must not free the book's. The old
        // pointer is not freed, which is right only because the constructor calls this while it is
        // still null.
        m_pEmphasisDot = KVFCopyEmphasisDot(book.m_pEmphasisDot);
    });
}

int CKVFTextAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (KVFApplySetBitField(*this, m_setBits, *tag, kWordFields) ||
        KVFApplySetBitField(*this, m_setBits, *tag, kDwordFields))
        return KVF_TAG_TAKEN;
    switch (tag->code) {
    case KVF_TAG_EMP_DOTS_CODE:
        // The first record wins. A second one, or one whose parameter was skipped, is still
        // reported as taken but changes nothing, and the tag keeps its parameter.
        if (!(m_setBits & KVF_TEXTATR_EMPHASIS_DOT) && tag->OwnsParameter()) {
            // The object's own record replaces the book's copy.
            KVFFreeParameter(m_pEmphasisDot);
            m_pEmphasisDot = static_cast<KVFEmphasisDotRecord*>(tag->TakeParam());
            m_setBits |= KVF_TEXTATR_EMPHASIS_DOT;
        }
        return KVF_TAG_TAKEN;
    case KVF_TAG_FONT_FACENAME:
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
    // Own values win over the other object's. With own bits 0x1 (font size) and other bits 0x3
    // (font size and width), wanted is 0x2, so just the width is copied.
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
    // Comes after the copying and marks the merged fields as set, so a further merge leaves them
    // alone.
    m_setBits |= other.m_setBits;
}

int CKVFText::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_LINK) {
        m_attributeLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    }
    // Attributes are tried first and the stream part gets just what they refuse. Any other result,
    // an error included, is passed on unchanged.
    int result = CKVFTextAtr::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFText::LoadStream(CKVFObjectAccess* access)
{
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    // A link of 0 means that there is no attribute object, which is a success. With a link, a
    // failed merge makes the whole load fail although the stream itself was read.
    return !m_attributeLink || KVFMergeLinkedAttributes<CKVFTextAtr>(access->m_reader, m_attributeLink, *this);
}
