// The object dump of kvfdump.
#include "tools/kvfdump/ObjectDump.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFObjectInfo.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"
#include "tools/kvfdump/ContainerDump.h"
#include "tools/kvfdump/JsonWriter.h"
#include "tools/kvfdump/MediaDump.h"

#include <string>

namespace {

// The null result for an unlisted type also matters to WriteObjectsJson: it leaves out the class
// name and chooses which error is reported when the object does not load.
const char* ClassOfType(WORD type)
{
    switch (type) {
    case KVF_TYPE_PAGE_TREE:
        return "CKVFPageTree";
    case KVF_TYPE_PAGE:
        return "CKVFPage";
    case KVF_TYPE_HEADER:
    case KVF_TYPE_FOOTER:
        return "CKVFHeaderFooter";
    case KVF_TYPE_PAGE_ATR:
        return "CKVFPageAtr";
    case KVF_TYPE_BLOCK:
        return "CKVFBlock";
    case KVF_TYPE_BLOCK_ATR:
        return "CKVFBlockAtr";
    case KVF_TYPE_MINI_PAGE:
        return "CKVFMiniPage";
    case KVF_TYPE_BLOCK_LIST:
        return "CKVFBlockList";
    case KVF_TYPE_TEXT:
        return "CKVFText";
    case KVF_TYPE_TEXT_ATR:
        return "CKVFTextAtr";
    case KVF_TYPE_IMAGE:
        return "CKVFImage";
    case KVF_TYPE_CANVAS:
        return "CKVFCanvas";
    case KVF_TYPE_PARAGRAPH_ATR:
        return "CKVFParagraphAtr";
    case KVF_TYPE_IMAGE_STREAM:
        return "CKVFImageStream";
    case KVF_TYPE_IMPORT:
        return "CKVFImport";
    case KVF_TYPE_BUTTON:
        return "CKVFButton";
    case KVF_TYPE_WINDOW:
        return "CKVFWindow";
    case KVF_TYPE_POPUP_WIN:
        return "CKVFPopUpWin";
    case KVF_TYPE_SOUND:
        return "CKVFSound";
    case KVF_TYPE_SOUND_DATA:
    case KVF_TYPE_TOC:
        return "CKVFPlaneStream";
    case KVF_TYPE_FONT:
        return "CKVFFont";
    case KVF_TYPE_OBJECT_INFO:
        return "CKVFObjectInfo";
    case KVF_TYPE_BOOK_ATR:
        return "CKVFBookAtr";
    case KVF_TYPE_SIMPLE_TEXT:
        return "CKVFSimpleText";
    default:
        return nullptr;
    }
}

// The type named by the object's first tag; 0 when it cannot be read.
WORD ReadObjectType(CKVFReader& reader, DWORD id)
{
    // Held until the function returns, so opening, reading and freeing the access all happen under
    // the reader's lock.
    CKVFReaderLock lock(&reader);
    CKVFObjectAccess* access = reader.OpenObjectAccess(id);
    if (!access)
        return 0;
    tagKVFTag tag;
    WORD type = 0;
    // The parameter starts with the four-byte object id, and the type follows at offset 4. For the
    // parameter bytes 02 00 00 00 1C 00 the id is 2 and the type is 0x1C, or 28 in the dump.
    if (CKVFReader::ReadTag(access, &tag, KVF_PARAM_ALLOCATE) && tag.code == KVF_TAG_OBJECT_BEGIN && tag.GetParam())
        type = LoadLE16(static_cast<const BYTE*>(tag.GetParam()) + 4);
    // Both releases run whether or not the tag was the expected one, since the failing path only
    // leaves type at 0.
    tag.FreeParameter();
    reader.FreeObjectAccess(access);
    return type;
}

// A missing list writes no key and a list with no ids writes an empty array, so the dump tells the
// two apart.
void WriteIdList(JsonWriter& json, const char* key, const KVFObjectIdList* list)
{
    if (!list)
        return;
    json.Key(key).BeginArray();
    for (WORD i = 0; i < list->count; ++i)
        json.Number(list->Ids()[i]);
    json.EndArray();
}

// Also used for pages and windows, which carry the same attributes as a page attribute object, so
// a member added here appears in the dump of all three.
void WritePageAtr(JsonWriter& json, const CKVFPageAtr& atr)
{
    // The raw bit set is printed beside the values, all of which are written whatever the bits
    // say.
    json.Key("setBits").Number(atr.m_setBits);
    // The table order is the order of members in the output. Each value is widened to DWORD, so
    // the dump shows these fields as unsigned numbers.
    const struct {
        const char* name;
        DWORD value;
    } fields[] = {
        {"topMargin", atr.m_topMargin},
        {"headerHeight", atr.m_headerHeight},
        {"headerGap", atr.m_headerGap},
        {"oddLeftMargin", atr.m_oddLeftMargin},
        {"evenLeftMargin", atr.m_evenLeftMargin},
        {"textHeight", atr.m_textHeight},
        {"textWidth", atr.m_textWidth},
        {"footerOffset", atr.m_footerOffset},
        {"footerHeight", atr.m_footerHeight},
        {"directionCode", atr.m_directionCode},
        {"blankPageStyle", atr.m_blankPageStyle},
        {"spreadCode", atr.m_spreadCode},
        {"showOrderOptions", atr.m_showOrderOptions},
        {"oddHeaderId", atr.m_oddHeaderId},
        {"evenHeaderId", atr.m_evenHeaderId},
        {"oddFooterId", atr.m_oddFooterId},
        {"evenFooterId", atr.m_evenFooterId},
    };
    for (const auto& f : fields)
        json.Key(f.name).Number(f.value);
    // The background is optional and its key is left out when there is none, unlike the show order
    // below, which is written even when empty.
    if (atr.m_pBackground) {
        json.Key("background").BeginObject();
        json.Key("mode").Number(atr.m_pBackground->mode());
        json.Key("imageId").Number(atr.m_pBackground->imageId());
        json.EndObject();
    }
    json.Key("showOrder").BeginArray();
    for (POSITION pos = atr.m_showOrderList.GetHeadPosition(); pos;) {
        const CKVFShowOrder& step = atr.m_showOrderList.GetNext(pos);
        json.BeginObject().Key("tag").Number(step.code).Key("value").Number(step.value).EndObject();
    }
    json.EndArray();
}

// The characters of a decoded text stream, tags left out.
void WriteStreamText(JsonWriter& json, const CKVFStream& stream)
{
    // Reads the stream's decoded buffer in place, so the stream must stay loaded while this runs.
    CKVFBufStreamAccess access(stream.m_pData, stream.m_decodedLength);
    std::u16string text;
    DWORD tags = 0;
    bool whole = true;
    while (access.m_position < access.m_size) {
        tagKVFTag unit;
        // A unit that fails to decode ends the walk, because the start of the next one is then
        // unknown. The text and tag count gathered so far are still written, followed by
        // textError.
        if (!access.ReadTag(&unit, nullptr, nullptr)) {
            whole = false;
            break;
        }
        // A size of -1 marks a plain character, whose UTF-16 unit is held in code. Other units are
        // tags, which are counted but add nothing to the text.
        if (unit.size == -1)
            text.push_back(static_cast<char16_t>(unit.code));
        else
            ++tags;
    }
    json.Key("text").String(text);
    json.Key("tags").Number(tags);
    if (!whole)
        json.Key("textError").String("a unit of the stream does not decode");
}

// The data is a 32-bit count, then four bytes per entry that are skipped here, then the entries:
// page id, object id, title length in bytes and the title. Entries vary in size, so they can only
// be walked in order. Data too short for the count writes no key.
void WriteToc(JsonWriter& json, const CKVFStream& stream)
{
    const BYTE* data = stream.m_pData;
    DWORD length = stream.m_decodedLength;
    if (!data || length < 4)
        return;
    DWORD count = LoadLE32(data);
    // With a count of 2 the entries start at 4 + 8 = 12. The 64-bit sum cannot wrap even for the
    // largest count, so the bound checks below hold.
    uint64_t at = 4 + 4 * uint64_t(count);
    json.Key("tableOfContents").BeginArray();
    // The ten bytes are the fixed part of an entry. A count larger than the data can hold
    // therefore ends the loop early instead of reading past the buffer.
    for (DWORD i = 0; i < count && at + 10 <= length; ++i) {
        DWORD pageId = LoadLE32(data + at), objectId = LoadLE32(data + at + 4);
        WORD titleBytes = LoadLE16(data + at + 8);
        at += 10;
        // An entry whose title runs past the end is dropped, along with whatever follows; entries
        // already written stay.
        if (at + titleBytes > length)
            break;
        std::u16string title;
        // Reads the title two bytes at a time as little-endian UTF-16. With an odd length the last
        // byte is ignored: 5 bytes give two characters.
        for (WORD b = 0; b + 1 < titleBytes; b += 2)
            title.push_back(static_cast<char16_t>(LoadLE16(data + at + b)));
        // Moves by the full byte length, odd or not. An entry at 12 with a 6-byte title has its
        // title at 22 and the next entry at 28.
        at += titleBytes;
        json.BeginObject().Key("pageId").Number(pageId).Key("objectId").Number(objectId);
        json.Key("title").String(title).EndObject();
    }
    json.EndArray();
}

// The content type selects which kind of entry is read, and any type other than page positions is
// taken as sub-page starts. The getters return null past the last entry, which is what ends both
// loops.
void WriteObjectInfo(JsonWriter& json, CKVFObjectInfo& info)
{
    if (info.GetContentType() == KVF_CONTENT_PAGE_POSITIONS) {
        json.Key("pagePositions").BeginArray();
        for (DWORD i = 0; const KVFPageEntry* entry = info.GetPageEntry(i); ++i)
            json.BeginObject().Key("pageId").Number(entry->pageId).Key("screens").Number(entry->screens).EndObject();
        json.EndArray();
    } else {
        json.Key("subPageStarts").BeginArray();
        // Receives the entry's extra bytes from the getter; only their length goes into the dump.
        const BYTE* extra = nullptr;
        for (DWORD i = 0; const KVFSubPageEntry* entry = info.GetSubPageEntry(i, &extra); ++i) {
            json.BeginObject()
                .Key("objectId")
                .Number(entry->objectId)
                .Key("innerObjectId")
                .Number(entry->innerObjectId);
            json.Key("charOffset").Number(entry->charOffset).Key("extraBytes").Number(entry->extraLength).EndObject();
        }
        json.EndArray();
    }
}

// Objects without a stream part get no "stream" key. The flags and stored length are written even
// when the stream is not loaded, but the decoded length and content need the loaded data.
void WriteStream(JsonWriter& json, CKVFObject& object)
{
    CKVFStream* stream = object.GetStreamPart();
    if (!stream)
        return;
    json.Key("stream").BeginObject();
    json.Key("flags").Number(stream->m_streamFlags);
    json.Key("storedLength").Number(stream->m_storedLength);
    if (stream->IsLoaded()) {
        json.Key("decodedLength").Number(stream->m_decodedLength);
        // Only these types are read as characters and tags or as a table of contents. For others,
        // such as picture streams and sound data, the lengths are all that is printed.
        switch (object.m_type) {
        case KVF_TYPE_PAGE:
        case KVF_TYPE_WINDOW:
        case KVF_TYPE_HEADER:
        case KVF_TYPE_FOOTER:
        case KVF_TYPE_MINI_PAGE:
        case KVF_TYPE_BLOCK:
        case KVF_TYPE_BLOCK_LIST:
        case KVF_TYPE_TEXT:
        case KVF_TYPE_CANVAS:
        case KVF_TYPE_SIMPLE_TEXT:
            WriteStreamText(json, *stream);
            break;
        case KVF_TYPE_TOC:
            WriteToc(json, *stream);
            break;
        default:
            break;
        }
    }
    json.EndObject();
}

// Writes the attributes that belong to the type first and the stream last, inside the object that
// WriteObjectsJson has opened. The casts rely on m_type matching the class the reader built.
void WriteObject(JsonWriter& json, CKVFObject& object)
{
    json.Key("infoLink").Number(object.m_infoLink);
    switch (object.m_type) {
    case KVF_TYPE_BOOK_ATR: {
        const auto& book = static_cast<const CKVFBookAtr&>(object);
        json.Key("pageTreeId").Number(book.m_pageTreeId);
        json.Key("showOrderOptions").Number(book.m_showOrderOptions);
        json.Key("rubyAlignment").Number(book.m_rubyAlignment);
        json.Key("rubyOverhang").Number(book.m_rubyOverhang);
        json.Key("emphasisDotPosition").Number(book.m_emphasisDotPosition);
        json.Key("emphasisLinePosition").Number(book.m_emphasisLinePosition);
        json.Key("emphasisLineMode").Number(book.m_emphasisLineMode);
        json.Key("embeddedFontIds").BeginArray();
        for (DWORD id : book.m_embeddedFontIds)
            json.Number(id);
        json.EndArray();
        break;
    }
    case KVF_TYPE_PAGE_TREE:
        WriteIdList(json, "pageIds", static_cast<const CKVFPageTree&>(object).m_pPageIds);
        break;
    case KVF_TYPE_PAGE_ATR:
        WritePageAtr(json, static_cast<const CKVFPageAtr&>(object));
        break;
    case KVF_TYPE_PAGE:
    case KVF_TYPE_WINDOW: {
        const auto& page = static_cast<const CKVFPage&>(object);
        WritePageAtr(json, page);
        json.Key("parentPageTreeId").Number(page.m_parentPageTreeId);
        json.Key("attributeLink").Number(page.m_attributeLink);
        WriteIdList(json, "containedObjects", page.m_pContainedObjects);
        break;
    }
    case KVF_TYPE_OBJECT_INFO:
        WriteObjectInfo(json, static_cast<CKVFObjectInfo&>(object));
        break;
    default:
        // The container writer is tried first, and the media writer only if it returns FALSE. A
        // type neither one knows still gets its info link and stream.
        if (!WriteContainerObjectJson(json, object))
            WriteMediaObjectJson(json, object);
        break;
    }
    WriteStream(json, object);
}

} // namespace

// Goes through the table twice: first for the raw entries, so that they are all listed before
// loading starts, then for the objects, which are loaded, written and released one at a time. A
// reader with no table gives two empty arrays.
void WriteObjectsJson(CKVFReader& reader, JsonWriter& json)
{
    const tagKVFObjectTable* table = reader.m_pObjectTable;
    DWORD count = table ? table->count : 0;
    json.Key("objectTable").BeginArray();
    for (DWORD i = 0; i < count; ++i) {
        const KVFObjectTableEntry& e = table->entries[i];
        json.BeginObject().Key("id").Number(e.id).Key("offset").Number(e.offset).Key("size").Number(e.size);
        json.EndObject();
    }
    json.EndArray();
    json.Key("objects").BeginArray();
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = table->entries[i].id;
        // Read straight from the object's first tag and not from the loaded object, so the type
        // and class are known even when loading fails.
        WORD type = ReadObjectType(reader, id);
        json.BeginObject().Key("id").Number(id).Key("type").Number(type);
        const char* className = ClassOfType(type);
        if (className)
            json.Key("class").String(className);
        // A null result is reported inside this object's own entry and the loop goes on, so one
        // bad object does not end the dump.
        CKVFObject* object = reader.GetObject(id, KVF_LOAD_ALL);
        if (object)
            WriteObject(json, *object);
        else
            json.Key("error").String(className ? "the object does not load" : "the reader does not build this type");
        // Comes after WriteObject, which reads the object's lists and stream data directly.
        reader.ReleaseObject(object);
        json.EndObject();
    }
    json.EndArray();
}

// The JSON object is closed on both paths, so the output is complete JSON even when the book does
// not open.
BOOL DumpBookObjects(const char* path, JsonWriter& json)
{
    json.BeginObject();
    json.Key("file").String(path);
    CKVFReader reader;
    const BOOL opened = reader.Open(path, TRUE);
    if (opened) {
        // Published as the open book, so that attribute objects take the book's defaults as the
        // reader window gives them.
        CKVFReader* current = &reader;
        // The slot holds the address of the local pointer above, so it must be put back before
        // this function returns or it would point into a dead stack frame. Restoring the saved
        // value, not null, keeps a book that was already published.
        CKVFReader** previous = CurrentReaderSlot;
        CurrentReaderSlot = &current;
        WriteObjectsJson(reader, json);
        CurrentReaderSlot = previous;
    } else
        json.Key("error").String("the file does not open as a book with a valid object table");
    json.EndObject();
    return opened;
}
