// The copies of source objects, one rule per object type, and the walk over the source page.
#include "scrapbook/ScrapCopy.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapPlacing.h"
#include "scrapbook/ScrapSource.h"
#include "scrapbook/ScrapStreamEncoding.h"
#include "scrapbook/ScrapTags.h"
#include "scrapbook/ScrapTextFilter.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

constexpr DWORD kReadChunk = 2048;

bool In(WORD code, std::initializer_list<WORD> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
bool Between(WORD code, WORD first, WORD last) { return code >= first && code <= last; }

// One open source object, given back when it goes.
class CSourceObject {
public:
    explicit CSourceObject(DWORD id) : m_record(ScrapSourceOpenObject(id)) {}
    ~CSourceObject()
    {
        if (m_record)
            ScrapSourceReleaseObject(m_record);
    }
    CSourceObject(const CSourceObject&) = delete;
    CSourceObject& operator=(const CSourceObject&) = delete;

    bool IsOpen() const { return m_record != nullptr; }
    WORD Type() const { return m_record ? m_record->type : 0; }
    WORD ContentType() const { return m_record->streamContentType; }

    // The object's decoded stream, from the record or read in chunks.
    BOOL Stream(std::vector<BYTE>* out) const
    {
        const DWORD size = m_record->streamSizeCopy;
        if (m_record->decodedStream) {
            out->assign(m_record->decodedStream, m_record->decodedStream + size);
            return TRUE;
        }
        out->assign(size, 0);
        for (DWORD offset = 0; offset < size; offset += kReadChunk) {
            const DWORD n = std::min(kReadChunk, size - offset);
            if (ScrapSourceReadBytes(m_record, offset, n, out->data() + offset) < 0)
                return FALSE;
        }
        return TRUE;
    }

    // Calls visit(code, tag start, tag end) for each header tag up to the stream's start or the
    // object's end; FALSE at a tag the book format does not define or a truncated one.
    BOOL Header(const std::function<BOOL(WORD, const BYTE*, DWORD)>& visit) const
    {
        CKVFBufStreamAccess access(m_record->rawBytes, m_record->rawByteCount);
        while (access.m_position < access.m_size) {
            tagKVFTag tag;
            const DWORD start = access.m_position;
            if (!KVFReadTag(&access, &tag, nullptr, false) || (tag.code >> 8) != 0xF5)
                return FALSE;
            if (tag.code == SCRAP_TAG_STREAM_BEGIN || tag.code == SCRAP_TAG_OBJECT_END)
                return TRUE;
            if (!visit(tag.code, m_record->rawBytes + start, access.m_position - start))
                return FALSE;
        }
        return TRUE;
    }

    // The flags of the header's 0xF554, 0 without one.
    WORD Flags() const
    {
        WORD flags = 0;
        Header([&](WORD code, const BYTE* tag, DWORD) {
            if (code == SCRAP_TAG_STREAM_FLAGS)
                flags = LoadLE16(tag + 2);
            return TRUE;
        });
        return flags;
    }

private:
    tagQBObjInfoSet* m_record;
};

// Writes an object: its begin tag, the header tags, and its stream encoded for its type.
BOOL WriteObject(DWORD id, WORD type, const CScrapBytes& header, WORD sourceFlags, const std::vector<BYTE>* stream,
                 WORD encodeAs)
{
    CScrapBytes bytes;
    bytes.Begin(id, type).Append(header);
    if (stream) {
        ScrapEncodedStream encoded;
        if (!ScrapEncodeStream(encodeAs, sourceFlags, *stream, ScrapCopyKeyByte(), &encoded))
            return FALSE;
        bytes.Tag(SCRAP_TAG_STREAM_FLAGS)
            .U16(encoded.flags)
            .Tag(SCRAP_TAG_STORED_LENGTH)
            .U32(DWORD(encoded.stored.size()));
        bytes.Tag(SCRAP_TAG_STREAM_BEGIN).Bytes(encoded.stored.data(), encoded.stored.size()).Tag(SCRAP_TAG_STREAM_END);
    }
    bytes.Tag(SCRAP_TAG_OBJECT_END);
    return ScrapAppendObject(id, type, bytes);
}

class CCopier : public CScrapTextReferences {
public:
    // The copy of an object whole by its type; 0 when it fails.
    DWORD Whole(DWORD sourceId, bool blockAttributes = false)
    {
        Guard guard(this, sourceId);
        if (!guard.ok)
            return 0;
        CSourceObject source(sourceId);
        if (!source.IsOpen())
            return 0;
        switch (source.Type()) {
        case KVF_TYPE_TEXT:
            return Text(source, ScrapTextColumn::Whole, 0, 0);
        case KVF_TYPE_SIMPLE_TEXT:
            return Text(source, ScrapTextColumn::SimpleWhole, 0, 0);
        case KVF_TYPE_BLOCK:
            return Block(source, blockAttributes ? BlockCopy::WholeWithAttributes : BlockCopy::Whole, 0, 0);
        case KVF_TYPE_TEXT_ATR:
            return TextAttribute(source);
        case KVF_TYPE_BLOCK_ATR:
            return BlockAttribute(source);
        case KVF_TYPE_IMAGE:
            return WithDataStream(source, {KVF_TYPE_IMAGE_STREAM, KVF_TYPE_IMPORT}, {0xF54A, 0xF54B, 0xF555});
        case KVF_TYPE_IMAGE_STREAM:
        case KVF_TYPE_IMPORT:
        case KVF_TYPE_SOUND_DATA:
            return Media(source);
        case KVF_TYPE_BUTTON:
            return Button(source);
        case KVF_TYPE_FONT:
            return Font(source);
        case KVF_TYPE_SOUND:
            return WithDataStream(source, {KVF_TYPE_SOUND_DATA, KVF_TYPE_IMPORT}, {0xF557, 0xF558});
        case KVF_TYPE_POPUP_WIN:
            return Popup(source);
        case KVF_TYPE_CANVAS:
            return Canvas(source);
        case KVF_TYPE_WINDOW:
            return Window(source);
        default:
            return 0;
        }
    }

    // The range copy of a block of the page.
    DWORD RangeBlock(DWORD sourceId, DWORD start, DWORD end)
    {
        Guard guard(this, sourceId);
        if (!guard.ok)
            return 0;
        CSourceObject source(sourceId);
        if (!source.IsOpen() || source.Type() != KVF_TYPE_BLOCK)
            return 0;
        return Block(source, BlockCopy::Range, start, end);
    }

    // A block list of a mini page: the text at the end of its chain as a block of its own, once
    // per walk. The range's start list is copied from the start offset; the end offset applies
    // when endBlock is reached along the list's 0xF545 links. Other lists are copied whole.
    DWORD BlockList(DWORD sourceId, bool isStart, DWORD start, DWORD endBlock, DWORD end)
    {
        DWORD current = sourceId;
        DWORD text = 0;
        for (int step = 0; !text; ++step) {
            CSourceObject list(current);
            if (step >= SCRAP_COPY_MAX_DEPTH || !list.IsOpen() || list.Type() != KVF_TYPE_BLOCK_LIST)
                return 0;
            DWORD next = 0;
            if (!list.Header([&](WORD code, const BYTE* tag, DWORD) {
                    if (code == 0xF544)
                        next = LoadLE32(tag + 2);
                    return TRUE;
                }))
                return 0;
            if (next) {
                current = next;
                continue;
            }
            std::vector<BYTE> stream;
            if (!list.Stream(&stream))
                return 0;
            CKVFBufStreamAccess access(stream.data(), DWORD(stream.size() & ~size_t(1)));
            tagKVFTag tag;
            DWORD at = 0;
            while (access.m_position < access.m_size && access.ReadTag(&tag, nullptr, &at))
                if (tag.code == SCRAP_TAG_LINK)
                    text = tag.GetValue();
            if (!text)
                return 0;
        }
        if (std::find(m_listTexts.begin(), m_listTexts.end(), text) != m_listTexts.end())
            return 0;
        m_listTexts.push_back(text);
        const bool endsHere = ReachesAlongF545(sourceId, endBlock);
        if (!isStart)
            start = 0;
        if (!endsHere)
            end = 0;
        DWORD textCopy = 0;
        {
            Guard guard(this, text);
            CSourceObject content(text);
            if (!guard.ok || !content.IsOpen())
                return 0;
            const bool simple = content.Type() == KVF_TYPE_SIMPLE_TEXT;
            if (!simple && content.Type() != KVF_TYPE_TEXT)
                return 0;
            const bool range = isStart || endsHere;
            textCopy = Text(content,
                            range ? (simple ? ScrapTextColumn::SimpleRange : ScrapTextColumn::Range)
                                  : (simple ? ScrapTextColumn::SimpleWhole : ScrapTextColumn::Whole),
                            start, end);
        }
        if (!textCopy)
            return 0;
        const DWORD id = ScrapAllocateId();
        CScrapBytes link;
        link.Tag(SCRAP_TAG_LINK).U32(textCopy);
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_BLOCK).Tag(SCRAP_TAG_LINK).U32(SCRAP_TEXT_BLOCK_ATR_ID).PlainStream(0, link);
        bytes.Tag(SCRAP_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_BLOCK, bytes) ? id : 0;
    }

    ScrapRefResult CopyReference(ScrapRefKind kind, DWORD id, DWORD* newId) override
    {
        WORD type = 0;
        {
            CSourceObject probe(id);
            if (!probe.IsOpen())
                return ScrapRefResult::Failed;
            type = probe.Type();
        }
        bool wanted = false;
        switch (kind) {
        case ScrapRefKind::Font:
            wanted = type == KVF_TYPE_FONT;
            break;
        case ScrapRefKind::Button:
            wanted = type == KVF_TYPE_BUTTON;
            break;
        case ScrapRefKind::ButtonOrImage:
            wanted = type == KVF_TYPE_BUTTON || type == KVF_TYPE_IMAGE;
            break;
        case ScrapRefKind::Text:
            wanted = type == KVF_TYPE_TEXT || type == KVF_TYPE_SIMPLE_TEXT;
            break;
        }
        if (!wanted)
            return ScrapRefResult::OtherType;
        *newId = Whole(id);
        return *newId ? ScrapRefResult::Copied : ScrapRefResult::Failed;
    }

    ScrapRefResult InlineText(DWORD id, std::vector<BYTE>* stream, bool* simple) override
    {
        CSourceObject source(id);
        if (!source.IsOpen())
            return ScrapRefResult::Failed;
        if (source.Type() != KVF_TYPE_TEXT && source.Type() != KVF_TYPE_SIMPLE_TEXT)
            return ScrapRefResult::OtherType;
        *simple = source.Type() == KVF_TYPE_SIMPLE_TEXT;
        return source.Stream(stream) ? ScrapRefResult::Copied : ScrapRefResult::Failed;
    }

private:
    enum class BlockCopy { Range, Whole, WholeWithAttributes };

    // Refuses an object already being copied further up (a reference cycle) and nesting deeper
    // than any real book needs.
    struct Guard {
        Guard(CCopier* copier, DWORD id) : self(copier)
        {
            ok = self->m_path.size() < size_t(SCRAP_COPY_MAX_DEPTH) &&
                 std::find(self->m_path.begin(), self->m_path.end(), id) == self->m_path.end();
            if (ok)
                self->m_path.push_back(id);
        }
        ~Guard()
        {
            if (ok)
                self->m_path.pop_back();
        }
        CCopier* self;
        bool ok = false;
    };

    // A copied reference: the object's copy when it is of one of the types, 0 otherwise; fails
    // (FALSE) when it cannot be opened or its copy fails.
    BOOL Ref(DWORD id, std::initializer_list<WORD> types, DWORD* newId, bool otherFails = false)
    {
        *newId = 0;
        WORD type = 0;
        {
            CSourceObject probe(id);
            if (!probe.IsOpen())
                return FALSE;
            type = probe.Type();
        }
        if (!In(type, types))
            return !otherFails;
        *newId = Whole(id);
        return *newId != 0;
    }

    // Text and simple text: whole, or a range written as a text.
    DWORD Text(const CSourceObject& source, ScrapTextColumn column, DWORD start, DWORD end)
    {
        const DWORD id = ScrapAllocateId();
        const bool simple = source.Type() == KVF_TYPE_SIMPLE_TEXT;
        const bool range = column == ScrapTextColumn::Range || column == ScrapTextColumn::SimpleRange;
        CScrapBytes header;
        WORD flags = 0;
        BOOL ok = source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == SCRAP_TAG_STREAM_FLAGS) {
                flags = LoadLE16(tag + 2);
                return TRUE;
            }
            if (range)
                return TRUE;
            if (code == SCRAP_TAG_LINK) {
                DWORD attr = 0;
                if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_TEXT_ATR}, &attr))
                    return FALSE;
                header.Tag(SCRAP_TAG_LINK).U32(attr);
                return TRUE;
            }
            const bool kept = simple ? (Between(code, 0xF511, 0xF515) || Between(code, 0xF519, 0xF51E) ||
                                        In(code, {0xF575, 0xF576, 0xF5DD, 0xF5F1}))
                                     : (Between(code, 0xF511, 0xF51E) || Between(code, 0xF53C, 0xF53E) ||
                                        In(code, {0xF575, 0xF576, 0xF577, 0xF579, 0xF57A, 0xF5DD, 0xF5F1, 0xF5F2}));
            if (kept)
                header.Bytes(tag, length);
            return TRUE;
        });
        if (range)
            header.Tag(SCRAP_TAG_LINK).U32(SCRAP_TEXT_ATR_ID);
        std::vector<BYTE> stream;
        CScrapBytes filtered;
        if (!ok || !source.Stream(&stream) || !ScrapFilterText(stream, column, start, end, *this, &filtered))
            return 0;
        const WORD type = range ? WORD(KVF_TYPE_TEXT) : source.Type();
        return WriteObject(id, type, header, flags, &filtered.Data(), type) ? id : 0;
    }

    DWORD Block(const CSourceObject& source, BlockCopy kind, DWORD start, DWORD end)
    {
        const DWORD id = ScrapAllocateId();
        std::vector<BYTE> stream;
        if (!source.Stream(&stream))
            return 0;
        DWORD contentId = 0;
        CKVFBufStreamAccess access(stream.data(), DWORD(stream.size() & ~size_t(1)));
        tagKVFTag tag;
        DWORD at = 0;
        while (access.ReadTag(&tag, nullptr, &at)) {
            if (tag.code == SCRAP_TAG_LINK) {
                contentId = tag.GetValue();
                break;
            }
        }
        CSourceObject content(contentId);
        if (!contentId || !content.IsOpen())
            return 0;
        const WORD type = content.Type();
        CScrapBytes header;
        DWORD newContent = 0;
        if (type == KVF_TYPE_TEXT || type == KVF_TYPE_SIMPLE_TEXT) {
            const bool simple = type == KVF_TYPE_SIMPLE_TEXT;
            if (kind == BlockCopy::WholeWithAttributes) {
                if (!BlockHeader(source, &header))
                    return 0;
            } else {
                header.Tag(SCRAP_TAG_LINK).U32(SCRAP_TEXT_BLOCK_ATR_ID);
            }
            Guard guard(this, contentId);
            if (!guard.ok)
                return 0;
            if (kind == BlockCopy::Range)
                newContent = Text(content, simple ? ScrapTextColumn::SimpleRange : ScrapTextColumn::Range, start, end);
            else
                newContent = Text(content, simple ? ScrapTextColumn::SimpleWhole : ScrapTextColumn::Whole, 0, 0);
        } else if (type == KVF_TYPE_IMAGE || type == KVF_TYPE_BUTTON) {
            if (!BlockHeader(source, &header))
                return 0;
            newContent = Whole(contentId);
        }
        if (!newContent)
            return 0;
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_BLOCK).Append(header);
        CScrapBytes link;
        link.Tag(SCRAP_TAG_LINK).U32(newContent);
        bytes.PlainStream(0, link).Tag(SCRAP_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_BLOCK, bytes) ? id : 0;
    }

    BOOL BlockHeader(const CSourceObject& source, CScrapBytes* header)
    {
        return source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == SCRAP_TAG_LINK) {
                DWORD attr = 0;
                if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_BLOCK_ATR}, &attr))
                    return FALSE;
                header->Tag(SCRAP_TAG_LINK).U32(attr);
            } else if (code == 0xF529) {
                DWORD image = 0;
                if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_IMAGE}, &image))
                    return FALSE;
                header->Tag(code).U16(LoadLE16(tag + 2)).U32(image);
            } else if (In(code,
                          {0xF52E, 0xF531, 0xF532, 0xF533, 0xF534, 0xF535, 0xF536, 0xF537, 0xF538, 0xF539, 0xF53A})) {
                header->Bytes(tag, length);
            }
            return TRUE;
        });
    }

    // An object whose header keeps the tags keep accepts, without a stream.
    DWORD Plain(const CSourceObject& source, const std::function<bool(WORD)>& keep)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (keep(code))
                    header.Bytes(tag, length);
                return TRUE;
            }))
            return 0;
        return WriteObject(id, source.Type(), header, 0, nullptr, 0) ? id : 0;
    }

    DWORD TextAttribute(const CSourceObject& source)
    {
        return Plain(source, [](WORD code) {
            return Between(code, 0xF511, 0xF51E) || Between(code, 0xF53C, 0xF53E) ||
                   In(code, {0xF575, 0xF576, 0xF577, 0xF578, 0xF579, 0xF57A, 0xF5DD, 0xF5F1, 0xF5F2});
        });
    }

    DWORD BlockAttribute(const CSourceObject& source)
    {
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == 0xF529) {
                    DWORD image = 0;
                    if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_IMAGE}, &image))
                        return FALSE;
                    header.Tag(code).U16(LoadLE16(tag + 2)).U32(image);
                } else if (Between(code, 0xF52E, 0xF53A) && !In(code, {0xF52F, 0xF530})) {
                    header.Bytes(tag, length);
                }
                return TRUE;
            }))
            return 0;
        const DWORD id = ScrapAllocateId();
        return WriteObject(id, KVF_TYPE_BLOCK_ATR, header, 0, nullptr, 0) ? id : 0;
    }

    // Pictures and sounds: the data stream 0xF54C names copied when it is of one of the
    // stream types (else 0), the kept header tags copied.
    DWORD WithDataStream(const CSourceObject& source, std::initializer_list<WORD> streamTypes,
                         std::initializer_list<WORD> kept)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == SCRAP_TAG_IMAGE_STREAM) {
                    DWORD stream = 0;
                    if (!Ref(LoadLE32(tag + 2), streamTypes, &stream))
                        return FALSE;
                    header.Tag(code).U32(stream);
                } else if (In(code, kept)) {
                    header.Bytes(tag, length);
                }
                return TRUE;
            }))
            return 0;
        return WriteObject(id, source.Type(), header, 0, nullptr, 0) ? id : 0;
    }

    // Picture and sound streams and imports: the decoded bytes encoded again.
    DWORD Media(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        const WORD type = source.Type();
        CScrapBytes header;
        std::vector<BYTE> stream;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if ((type == KVF_TYPE_IMAGE_STREAM && code == 0xF555) || (type == KVF_TYPE_IMPORT && code == 0xF50E))
                    header.Bytes(tag, length);
                return TRUE;
            }) ||
            !source.Stream(&stream))
            return 0;
        return WriteObject(id, type, header, source.ContentType(), &stream, type) ? id : 0;
    }

    DWORD Font(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        std::vector<BYTE> stream;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == 0xF559 || code == 0xF55D)
                    header.Bytes(tag, length);
                return TRUE;
            }) ||
            !source.Stream(&stream))
            return 0;
        return WriteObject(id, KVF_TYPE_FONT, header, source.Flags(), &stream, KVF_TYPE_FONT) ? id : 0;
    }

    DWORD Button(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                DWORD copy = 0;
                if (code == SCRAP_TAG_LINK) {
                    if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_IMAGE}, &copy, true))
                        return FALSE;
                    header.Tag(code).U32(copy);
                } else if (code == 0xF5F9) {
                    if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_WINDOW, KVF_TYPE_POPUP_WIN, KVF_TYPE_SOUND}, &copy, true))
                        return FALSE;
                    header.Tag(code).U16(0).U32(copy);
                } else if (code != SCRAP_TAG_BUTTON_JUMP &&
                           (Between(code, 0xF561, 0xF56B) || In(code, {0xF56D, 0xF56E, 0xF5D6}))) {
                    header.Bytes(tag, length);
                }
                return TRUE;
            }))
            return 0;
        return WriteObject(id, KVF_TYPE_BUTTON, header, 0, nullptr, 0) ? id : 0;
    }

    // A pop-up window: the last block its header links to, copied whole.
    DWORD Popup(const CSourceObject& source)
    {
        DWORD block = 0;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD) {
                if (code == SCRAP_TAG_LINK) {
                    CSourceObject linked(LoadLE32(tag + 2));
                    if (linked.IsOpen() && linked.Type() == KVF_TYPE_BLOCK)
                        block = LoadLE32(tag + 2);
                }
                return TRUE;
            }) ||
            !block)
            return 0;
        const DWORD copy = Whole(block);
        if (!copy)
            return 0;
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        header.Tag(SCRAP_TAG_LINK).U32(copy);
        return WriteObject(id, KVF_TYPE_POPUP_WIN, header, 0, nullptr, 0) ? id : 0;
    }

    bool ReachesAlongF545(DWORD from, DWORD target)
    {
        DWORD current = from;
        for (int step = 0; current && step < SCRAP_COPY_MAX_DEPTH; ++step) {
            if (current == target)
                return true;
            CSourceObject list(current);
            if (!list.IsOpen() || list.Type() != KVF_TYPE_BLOCK_LIST)
                return false;
            DWORD next = 0;
            list.Header([&](WORD code, const BYTE* tag, DWORD) {
                if (code == 0xF545)
                    next = LoadLE32(tag + 2);
                return TRUE;
            });
            current = next;
        }
        return false;
    }

    // A canvas: its placed blocks, sounds and pop-ups copied, its stream written plain.
    DWORD Canvas(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        std::vector<BYTE> stream;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (In(code, {0xF52E, 0xF533, 0xF535, 0xF536, 0xF551, 0xF552, 0xF5DA, 0xF534, 0xF537}))
                    header.Bytes(tag, length);
                return TRUE;
            }) ||
            !source.Stream(&stream))
            return 0;
        CScrapBytes out;
        CKVFBufStreamAccess access(stream.data(), DWORD(stream.size() & ~size_t(1)));
        while (access.m_position < access.m_size) {
            tagKVFTag tag;
            DWORD at = 0;
            if (!access.ReadTag(&tag, nullptr, &at))
                return 0;
            const BYTE* raw = stream.data() + at;
            const DWORD length = access.m_position - at;
            if (tag.code == 0xF549 || tag.code == 0xF5D7) {
                const DWORD idAt = tag.code == 0xF549 ? 6 : 12;
                const DWORD placed = LoadLE32(raw + idAt);
                WORD type = 0;
                {
                    CSourceObject probe(placed);
                    if (!probe.IsOpen())
                        return 0;
                    type = probe.Type();
                }
                DWORD copy = 0;
                if (type == KVF_TYPE_BLOCK)
                    copy = Whole(placed, tag.code == 0xF549);
                else if (type == KVF_TYPE_POPUP_WIN || (tag.code == 0xF549 && type == KVF_TYPE_SOUND))
                    copy = Whole(placed);
                else
                    copy = DWORD(-1);
                if (copy == 0)
                    return 0;
                out.Bytes(raw, idAt).U32(copy == DWORD(-1) ? 0 : copy);
            } else if (In(tag.code,
                          {0xF55B, 0xF5F2, 0xF5F3, 0xF5F5, 0xF5F6, 0xF5F7, 0xF5F8, 0xF5D4, 0xF5F1, 0xF5F4, 0xF5D6})) {
                out.Bytes(raw, length);
            }
        }
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_CANVAS)
            .Append(header)
            .PlainStream(source.ContentType(), out)
            .Tag(SCRAP_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_CANVAS, bytes) ? id : 0;
    }

    // A window: its blocks and canvases copied whole, a mini page's ones in its place.
    DWORD Window(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        std::vector<BYTE> stream;
        if (!source.Stream(&stream))
            return 0;
        CScrapBytes out;
        std::function<BOOL(const std::vector<BYTE>&, bool)> walk = [&](const std::vector<BYTE>& units,
                                                                       bool inMiniPage) {
            CKVFBufStreamAccess access(units.data(), DWORD(units.size() & ~size_t(1)));
            while (access.m_position < access.m_size) {
                tagKVFTag tag;
                DWORD at = 0;
                if (!access.ReadTag(&tag, nullptr, &at))
                    return FALSE;
                if (tag.code == SCRAP_TAG_LINK) {
                    WORD type = 0;
                    std::vector<BYTE> inner;
                    {
                        CSourceObject linked(tag.GetValue());
                        if (!linked.IsOpen())
                            return FALSE;
                        type = linked.Type();
                        if (type == KVF_TYPE_MINI_PAGE && !inMiniPage && !linked.Stream(&inner))
                            return FALSE;
                    }
                    DWORD copy = 0;
                    if (type == KVF_TYPE_BLOCK || type == KVF_TYPE_CANVAS)
                        copy = Whole(tag.GetValue());
                    else if (type == KVF_TYPE_BLOCK_LIST && inMiniPage)
                        copy = BlockList(tag.GetValue(), false, 0, 0, 0);
                    else if (type == KVF_TYPE_MINI_PAGE && !inMiniPage && !walk(inner, true))
                        return FALSE;
                    if (copy)
                        out.Tag(SCRAP_TAG_LINK).U32(copy);
                } else if (!inMiniPage && In(tag.code, {0xF546, 0xF547, 0xF5D4, 0xF573, 0xF5D6})) {
                    out.Bytes(units.data() + at, access.m_position - at);
                }
            }
            return TRUE;
        };
        if (!walk(stream, false))
            return 0;
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_WINDOW).Tag(0xF5DB).U16(560).Tag(0xF5DC).U16(700).Tag(0xF535).U16(52);
        source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == 0xF5DA)
                bytes.Bytes(tag, length);
            return TRUE;
        });
        bytes.PlainStream(source.ContentType(), out).Tag(SCRAP_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_WINDOW, bytes) ? id : 0;
    }

    std::vector<DWORD> m_path;
    std::vector<DWORD> m_listTexts; // the texts of block-list chains this walk has copied
};

} // namespace

BYTE ScrapCopyKeyByte()
{
    ScrapEngineState& state = ScrapState();
    const BYTE key = ScrapChooseKeyByte(LOBYTE(state.keyWord), LOBYTE(ScrapSourceGetKeyWord()));
    state.keyWord = WORD((state.keyWord & 0xFF00) | key);
    return key;
}

DWORD ScrapCopyObject(DWORD sourceId)
{
    CCopier copier;
    return copier.Whole(sourceId);
}

int ScrapCopyRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset,
                   std::vector<DWORD>* topLevel)
{
    topLevel->clear();
    CSourceObject page(pageId);
    if (!page.IsOpen() || (page.Type() != KVF_TYPE_PAGE && page.Type() != KVF_TYPE_WINDOW))
        return -1;
    std::vector<BYTE> stream;
    if (!page.Stream(&stream))
        return 0;
    CCopier copier;
    bool inRange = false;
    // Walks a page's or mini page's stream; FALSE at the first link that cannot be opened.
    std::function<bool(const std::vector<BYTE>&, int)> walk = [&](const std::vector<BYTE>& units, int depth) {
        CKVFBufStreamAccess access(units.data(), DWORD(units.size() & ~size_t(1)));
        tagKVFTag tag;
        DWORD at = 0;
        while (access.m_position < access.m_size && access.ReadTag(&tag, nullptr, &at)) {
            if (tag.code != SCRAP_TAG_LINK)
                continue;
            const DWORD id = tag.GetValue();
            CSourceObject object(id);
            if (!object.IsOpen())
                return false;
            const WORD type = object.Type();
            const bool start = id == startBlockId;
            if (start &&
                (type == KVF_TYPE_BLOCK || type == KVF_TYPE_CANVAS || (depth > 0 && type == KVF_TYPE_BLOCK_LIST)))
                inRange = true;
            DWORD copy = 0;
            if (type == KVF_TYPE_BLOCK && inRange) {
                copy = copier.RangeBlock(id, start ? startOffset : 0, id == endBlockId ? endOffset : 0);
            } else if (type == KVF_TYPE_CANVAS && inRange) {
                copy = copier.Whole(id);
            } else if (type == KVF_TYPE_BLOCK_LIST && depth > 0 && inRange) {
                copy = copier.BlockList(id, start, startOffset, endBlockId, endOffset);
            } else if (type == KVF_TYPE_MINI_PAGE && depth == 0) {
                std::vector<BYTE> inner;
                if (object.Stream(&inner) && !walk(inner, depth + 1))
                    return false;
            }
            if (copy)
                topLevel->push_back(copy);
            if (id == endBlockId)
                inRange = false;
        }
        return true;
    };
    walk(stream, 0);
    return 0;
}
