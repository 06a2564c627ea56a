// Block, container and text objects in the object dump.
#include "tools/kvfdump/ContainerDump.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFParagraphAtr.h"
#include "bookfile/KVFPopUpWin.h"
#include "bookfile/KVFText.h"
#include "tools/kvfdump/JsonWriter.h"

#include <string_view>

namespace {

// One row of a member table. The rows are brace-initialized, where a signed or wider variable
// would be a narrowing conversion that the language forbids.
struct Field {
    const char* name;
    DWORD value;
};

// N comes from the array, so a new row needs no count elsewhere. The order of the rows is the
// order in the JSON.
template <size_t N>
void WriteFields(JsonWriter& json, const Field (&fields)[N])
{
    for (const Field& f : fields)
        json.Key(f.name).Number(f.value);
}

void WriteBackground(JsonWriter& json, const KVFBackgroundRecord* background)
{
    // Without a background record the member is left out, not written as null.
    if (!background)
        return;
    json.Key("background").BeginObject();
    json.Key("mode").Number(background->mode()).Key("imageId").Number(background->imageId());
    json.EndObject();
}

// Records count text in bytes, at two bytes per UTF-16 unit: a length of 6 gives 3 units, and an
// odd 7 also gives 3. The view points into the record and needs no terminator.
std::u16string_view TextOf(const char16_t* text, WORD byteLength) { return {text, size_t(byteLength / 2)}; }

// Serves both the attribute object and, through WriteBlock, blocks that carry the same members.
// Every value is written whatever setBits holds, so setBits stands first as a member of its own.
void WriteBlockAtr(JsonWriter& json, const CKVFBlockAtr& atr)
{
    json.Key("setBits").Number(atr.m_setBits);
    const Field fields[] = {
        {"width", atr.m_width},
        {"height", atr.m_height},
        {"ruleCode", atr.m_ruleCode},
        {"backgroundColor", atr.m_backgroundColor},
        {"directionCode", atr.m_directionCode},
        {"frameWidth", atr.m_frameWidth},
        {"frameColor", atr.m_frameColor},
        {"frameStyle", atr.m_frameStyle},
        {"headMargin", atr.m_headMargin},
        {"sideMargin", atr.m_sideMargin},
        {"footMargin", atr.m_footMargin},
    };
    WriteFields(json, fields);
    WriteBackground(json, atr.m_pBackground);
}

// Adds the links of a block to its attributes; block lists go through here as well, before their
// own members.
void WriteBlock(JsonWriter& json, const CKVFBlock& block)
{
    WriteBlockAtr(json, block);
    json.Key("attributeLink").Number(block.m_attributeLink);
    json.Key("contentId").Number(block.m_contentId);
}

// The part that headers, footers, mini pages and canvases have in common. Sizes and the background
// are not in it, so the cases that have them write them afterwards.
void WriteHeaderFooter(JsonWriter& json, const CKVFHeaderFooter& header)
{
    const Field fields[] = {
        {"directionCode", header.m_directionCode}, {"backgroundColor", header.m_backgroundColor},
        {"frameWidth", header.m_frameWidth},       {"frameColor", header.m_frameColor},
        {"frameStyle", header.m_frameStyle},
    };
    WriteFields(json, fields);
}

// Used for text attribute objects and for texts, which carry their attributes themselves. All
// numbers are written, while the dot and face name records appear just when their pointers are
// set.
void WriteTextAtr(JsonWriter& json, const CKVFTextAtr& atr)
{
    json.Key("setBits").Number(atr.m_setBits);
    const Field fields[] = {
        {"fontSize", atr.m_fontSize},
        {"fontWidth", atr.m_fontWidth},
        {"escapement", atr.m_escapement},
        {"orientation", atr.m_orientation},
        {"weight", atr.m_weight},
        {"textColor", atr.m_textColor},
        {"textBackgroundColor", atr.m_textBackgroundColor},
        {"wordSpace", atr.m_wordSpace},
        {"letterSpace", atr.m_letterSpace},
        {"characterSpace", atr.m_characterSpace},
        {"baselineSkip", atr.m_baselineSkip},
        {"lineSpace", atr.m_lineSpace},
        {"paragraphIndent", atr.m_paragraphIndent},
        {"paragraphSkip", atr.m_paragraphSkip},
        {"rubyAlignment", atr.m_rubyAlignment},
        {"rubyOverhang", atr.m_rubyOverhang},
        {"emphasisDotPosition", atr.m_emphasisDotPosition},
        {"emphasisLinePosition", atr.m_emphasisLinePosition},
        {"emphasisLineMode", atr.m_emphasisLineMode},
        {"penWidth", atr.m_penWidth},
        {"penColor", atr.m_penColor},
        {"columnCount", atr.m_columnCount},
        {"columnGap", atr.m_columnGap},
        {"alignment", atr.m_alignment},
    };
    WriteFields(json, fields);
    if (const KVFEmphasisDotRecord* dot = atr.m_pEmphasisDot) {
        json.Key("emphasisDot").BeginObject();
        json.Key("value").Number(dot->value).Key("value2").Number(dot->value2);
        // The record's length is in bytes, so TextOf halves it.
        json.Key("text").String(TextOf(dot->Text(), dot->length)).EndObject();
    }
    if (atr.m_pFaceName)
        json.Key("faceName").String(TextOf(atr.m_pFaceName->Text(), atr.m_pFaceName->length));
}

} // namespace

// The members go straight into the caller's open object; no object is begun or ended here, apart
// from the nested ones.
BOOL WriteContainerObjectJson(JsonWriter& json, const CKVFObject& object)
{
    // The casts below are static and unchecked, so m_type alone vouches for the class. A new case
    // must cast to the class, or a base of the class, that objects of that type really have.
    switch (object.m_type) {
    case KVF_TYPE_BLOCK_ATR:
        WriteBlockAtr(json, static_cast<const CKVFBlockAtr&>(object));
        return TRUE;
    case KVF_TYPE_BLOCK:
        WriteBlock(json, static_cast<const CKVFBlock&>(object));
        return TRUE;
    case KVF_TYPE_BLOCK_LIST: {
        const auto& list = static_cast<const CKVFBlockList&>(object);
        // A block list is passed as a block, so its members come out under the same names as a
        // plain block's, followed by the chain links.
        WriteBlock(json, list);
        json.Key("chainF544").Number(list.m_chainLinkF544).Key("chainF545").Number(list.m_chainLinkF545);
        json.Key("valueF55E").Number(list.m_valueF55E);
        return TRUE;
    }
    // Both types share one class and one set of members; the dump of the attributes does not tell
    // them apart.
    case KVF_TYPE_HEADER:
    case KVF_TYPE_FOOTER:
        WriteHeaderFooter(json, static_cast<const CKVFHeaderFooter&>(object));
        return TRUE;
    case KVF_TYPE_MINI_PAGE: {
        const auto& mini = static_cast<const CKVFMiniPage&>(object);
        WriteHeaderFooter(json, mini);
        json.Key("width").Number(mini.m_width).Key("height").Number(mini.m_height);
        // A mini page has a background record of its own, which the shared writer above does not
        // cover.
        WriteBackground(json, mini.m_pBackground);
        return TRUE;
    }
    case KVF_TYPE_CANVAS: {
        const auto& canvas = static_cast<const CKVFCanvas&>(object);
        WriteHeaderFooter(json, canvas);
        json.Key("width").Number(canvas.m_width).Key("height").Number(canvas.m_height);
        json.Key("ruleCode").Number(canvas.m_ruleCode).Key("modeWord").Number(canvas.m_modeWord);
        return TRUE;
    }
    case KVF_TYPE_POPUP_WIN:
        json.Key("windowId").Number(static_cast<const CKVFPopUpWin&>(object).m_windowId);
        return TRUE;
    case KVF_TYPE_TEXT_ATR:
        WriteTextAtr(json, static_cast<const CKVFTextAtr&>(object));
        return TRUE;
    // Simple text is read through CKVFText as well, so its objects must be of that class or
    // derived from it.
    case KVF_TYPE_TEXT:
    case KVF_TYPE_SIMPLE_TEXT: {
        const auto& text = static_cast<const CKVFText&>(object);
        WriteTextAtr(json, text);
        json.Key("attributeLink").Number(text.m_attributeLink);
        return TRUE;
    }
    case KVF_TYPE_PARAGRAPH_ATR:
        json.Key("soundId").Number(static_cast<const CKVFParagraphAtr&>(object).m_soundId);
        return TRUE;
    // Nothing has been written at this point, so the caller can still handle the object in another
    // way.
    default:
        return FALSE;
    }
}
