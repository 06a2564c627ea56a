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
    // A failed open leaves m_record null, and Type() then gives 0. The other readers use the
    // record without a check, so callers must test IsOpen() first. Copying is disabled because the
    // destructor gives the record back.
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
        // A stream already decoded in the record is copied at once. Otherwise the last chunk is
        // cut to what remains: 5000 bytes are read as 2048, 2048 and 904. An empty stream succeeds
        // with an empty vector.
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
        // The visitor gets the raw tag with its two-byte code in front, which is why callers read
        // values from tag + 2 or later. A visitor that returns FALSE stops the walk and makes the
        // whole call fail, and that is how a failed reference copy ends the copy of its owner.
        CKVFBufStreamAccess access(m_record->rawBytes, m_record->rawByteCount);
        while (access.m_position < access.m_size) {
            tagKVFTag tag;
            const DWORD start = access.m_position;
            if (!KVFReadTag(&access, &tag, nullptr, false) || (tag.code >> 8) != 0xF5)
                return FALSE;
            if (tag.code == KVF_TAG_STREAM_BEGIN || tag.code == KVF_TAG_OBJECT_END)
                return TRUE;
            if (!visit(tag.code, m_record->rawBytes + start, access.m_position - start))
                return FALSE;
        }
        // Running out of bytes without an end tag still counts as a complete header.
        return TRUE;
    }

    // The flags of the header's KVF_TAG_STREAM_FLAGS, 0 without one.
    WORD Flags() const
    {
        WORD flags = 0;
        // Header's result is ignored, so flags found before a malformed tag are still returned. If
        // the tag occurs more than once, the last one counts.
        Header([&](WORD code, const BYTE* tag, DWORD) {
            if (code == KVF_TAG_STREAM_FLAGS)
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
    // A null stream writes an object with no stream tags, while an empty vector still goes through
    // the encoder.
    if (stream) {
        ScrapEncodedStream encoded;
        if (!ScrapEncodeStream(encodeAs, sourceFlags, *stream, ScrapCopyKeyByte(), &encoded))
            return FALSE;
        // The flags and length written are those of the encoded bytes, not of the source, because
        // encoding may change both. A reader needs them before the stream begins, so they precede
        // its begin tag.
        bytes.Tag(KVF_TAG_STREAM_FLAGS).U16(encoded.flags).Tag(KVF_TAG_STORED_LENGTH).U32(DWORD(encoded.stored.size()));
        bytes.Tag(KVF_TAG_STREAM_BEGIN).Bytes(encoded.stored.data(), encoded.stored.size()).Tag(KVF_TAG_STREAM_END);
    }
    bytes.Tag(KVF_TAG_OBJECT_END);
    return ScrapAppendObject(id, type, bytes);
}

// Copies a source object together with what it refers to. Whole picks the rule by type, and the
// rules come back to Whole, mostly through Ref, for the objects they link to. A referenced object
// is therefore appended before the object that holds its new id. An object referred to twice is
// copied twice, and when a copy fails, objects appended for it earlier are not taken back. One
// instance serves one walk, since m_path and m_listTexts belong to it.
class CCopier : public CScrapTextReferences {
public:
    // The copy of an object whole by its type; 0 when it fails.
    DWORD Whole(DWORD sourceId, bool blockAttributes = false)
    {
        // Stays in force until this copy returns, so the id is on the path while everything below
        // it is copied. If A refers to B and B refers back to A, the second request for A gives 0.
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
            // Without blockAttributes, a text block gets the scrapbook's fixed block attribute in
            // place of its own header. Canvas is the caller that asks for the attributes, for
            // blocks it puts at a position.
            return Block(source, blockAttributes ? BlockCopy::WholeWithAttributes : BlockCopy::Whole, 0, 0);
        case KVF_TYPE_TEXT_ATR:
            return TextAttribute(source);
        case KVF_TYPE_BLOCK_ATR:
            return BlockAttribute(source);
        case KVF_TYPE_IMAGE:
            return WithDataStream(source, {KVF_TYPE_IMAGE_STREAM, KVF_TYPE_IMPORT},
                                  {KVF_TAG_IMAGE_SOURCE_RECT, KVF_TAG_IMAGE_SIZE, KVF_TAG_OBJECT_NAME});
        case KVF_TYPE_IMAGE_STREAM:
        case KVF_TYPE_IMPORT:
        case KVF_TYPE_SOUND_DATA:
            return Media(source);
        case KVF_TYPE_BUTTON:
            return Button(source);
        case KVF_TYPE_FONT:
            return Font(source);
        case KVF_TYPE_SOUND:
            return WithDataStream(source, {KVF_TYPE_SOUND_DATA, KVF_TYPE_IMPORT},
                                  {KVF_TAG_SOUND_REPEAT, KVF_TAG_SOUND_NO_WAIT});
        case KVF_TYPE_POPUP_WIN:
            return Popup(source);
        case KVF_TYPE_CANVAS:
            return Canvas(source);
        case KVF_TYPE_WINDOW:
            return Window(source);
        // Pages, mini pages and block lists end up here too: they are walked by their containers
        // or by ScrapCopyRange and are never copied as objects.
        default:
            return 0;
        }
    }

    // The range copy of a block of the page.
    DWORD RangeBlock(DWORD sourceId, DWORD start, DWORD end)
    {
        // The block itself is guarded here because Block is called directly, without passing
        // through Whole. The callers give 0 as start or end for a block that is not the first or
        // last of the range.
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
    // when endBlock is reached along the list's KVF_TAG_NEXT_BLOCK_LIST links. Other lists are copied whole.
    DWORD BlockList(DWORD sourceId, bool isStart, DWORD start, DWORD endBlock, DWORD end)
    {
        // Follows the previous-list links back to the list that has none, since the text is taken
        // from that list's stream. From the third list of a chain this takes two steps back. The
        // step limit ends a chain that loops, and the call then gives 0.
        DWORD current = sourceId;
        DWORD text = 0;
        for (int step = 0; !text; ++step) {
            CSourceObject list(current);
            if (step >= SCRAP_COPY_MAX_DEPTH || !list.IsOpen() || list.Type() != KVF_TYPE_BLOCK_LIST)
                return 0;
            DWORD next = 0;
            if (!list.Header([&](WORD code, const BYTE* tag, DWORD) {
                    if (code == KVF_TAG_PREVIOUS_BLOCK_LIST)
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
            // Tags are made of 16-bit units, so a trailing odd byte is cut off before reading. The
            // same mask is used wherever a stream is walked.
            CKVFBufStreamAccess access(stream.data(), DWORD(stream.size() & ~size_t(1)));
            tagKVFTag tag;
            DWORD at = 0;
            // Does not stop at the first link: when the stream holds several, the last one names
            // the text.
            while (access.m_position < access.m_size && access.ReadTag(&tag, nullptr, &at))
                if (tag.code == KVF_TAG_LINK)
                    text = tag.GetValue();
            if (!text)
                return 0;
        }
        // Lists of one chain lead to the same text, so after the first of them the others give 0,
        // and callers take that as nothing to add. The text is noted before it is copied, so a
        // failed copy is not tried again for a later list.
        if (std::find(m_listTexts.begin(), m_listTexts.end(), text) != m_listTexts.end())
            return 0;
        m_listTexts.push_back(text);
        // Searches forward from this list, not from the head of the chain, for the list where the
        // range ends. An endBlock of 0, as Window passes, is never reached.
        const bool endsHere = ReachesAlongF545(sourceId, endBlock);
        if (!isStart)
            start = 0;
        if (!endsHere)
            end = 0;
        DWORD textCopy = 0;
        {
            // This scope closes the text and takes it off the path before the new block is built.
            // The guard is needed because Text does not set one itself.
            Guard guard(this, text);
            CSourceObject content(text);
            if (!guard.ok || !content.IsOpen())
                return 0;
            const bool simple = content.Type() == KVF_TYPE_SIMPLE_TEXT;
            if (!simple && content.Type() != KVF_TYPE_TEXT)
                return 0;
            // One end of the range in this chain is enough to need the range form. The offset that
            // does not apply was set to 0 above.
            const bool range = isStart || endsHere;
            textCopy = Text(content,
                            range ? (simple ? ScrapTextColumn::SimpleRange : ScrapTextColumn::Range)
                                  : (simple ? ScrapTextColumn::SimpleWhole : ScrapTextColumn::Whole),
                            start, end);
        }
        if (!textCopy)
            return 0;
        // The block is new and has no source object of its own: its header links to the fixed text
        // block attribute and its stream holds a single link to the copied text.
        const DWORD id = ScrapAllocateId();
        CScrapBytes link;
        link.Tag(KVF_TAG_LINK).U32(textCopy);
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_BLOCK).Tag(KVF_TAG_LINK).U32(SCRAP_TEXT_BLOCK_ATR_ID).PlainStream(0, link);
        bytes.Tag(KVF_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_BLOCK, bytes) ? id : 0;
    }

    ScrapRefResult CopyReference(ScrapRefKind kind, DWORD id, DWORD* newId) override
    {
        // Called back by the text filter for ids found in a text stream. OtherType leaves *newId
        // untouched and copies nothing, whereas Failed means that the object could not be opened
        // or copied.
        WORD type = 0;
        {
            // The scope gives the object back before Whole opens it again.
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
        // Hands over the decoded stream as it is, without filtering it or entering it in m_path.
        // *simple is set before the stream is read, so it may have changed even when the result is
        // Failed.
        CSourceObject source(id);
        if (!source.IsOpen())
            return ScrapRefResult::Failed;
        if (source.Type() != KVF_TYPE_TEXT && source.Type() != KVF_TYPE_SIMPLE_TEXT)
            return ScrapRefResult::OtherType;
        *simple = source.Type() == KVF_TYPE_SIMPLE_TEXT;
        return source.Stream(stream) ? ScrapRefResult::Copied : ScrapRefResult::Failed;
    }

private:
    // Decides how a text block is copied: Range applies the offsets, Whole takes the full text,
    // and both use the fixed block attribute. WholeWithAttributes keeps the block's own header.
    // Picture and button blocks keep their header and are copied whole in each case.
    enum class BlockCopy { Range, Whole, WholeWithAttributes };

    // Refuses an object already being copied further up (a reference cycle) and nesting deeper
    // than any real book needs.
    struct Guard {
        Guard(CCopier* copier, DWORD id) : self(copier)
        {
            // The search is linear, which the depth limit keeps short.
            ok = self->m_path.size() < size_t(SCRAP_COPY_MAX_DEPTH) &&
                 std::find(self->m_path.begin(), self->m_path.end(), id) == self->m_path.end();
            if (ok)
                self->m_path.push_back(id);
        }
        ~Guard()
        {
            // A refused guard added nothing, so popping here would remove the entry of an object
            // still being copied. Guards must also end in reverse order of their creation, as
            // scopes ensure, because the last entry is the one removed.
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
        // An object of another type normally succeeds with *newId at 0, so the caller writes an
        // empty link and goes on. With otherFails set, as Button does, it makes the owner's copy
        // fail.
        if (!In(type, types))
            return !otherFails;
        *newId = Whole(id);
        return *newId != 0;
    }

    // Text and simple text: whole, or a range written as a text.
    DWORD Text(const CSourceObject& source, ScrapTextColumn column, DWORD start, DWORD end)
    {
        // Callers must already hold a guard for this object. The references inside the text are
        // copied while it is filtered, so a text that leads back to itself is caught through that
        // guard.
        const DWORD id = ScrapAllocateId();
        const bool simple = source.Type() == KVF_TYPE_SIMPLE_TEXT;
        const bool range = column == ScrapTextColumn::Range || column == ScrapTextColumn::SimpleRange;
        CScrapBytes header;
        WORD flags = 0;
        BOOL ok = source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == KVF_TAG_STREAM_FLAGS) {
                flags = LoadLE16(tag + 2);
                return TRUE;
            }
            // A range keeps none of the source's formatting tags. Its stream flags were taken just
            // above because the encoder needs them, and the fixed text attribute is linked further
            // down.
            if (range)
                return TRUE;
            if (code == KVF_TAG_LINK) {
                DWORD attr = 0;
                if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_TEXT_ATR}, &attr))
                    return FALSE;
                header.Tag(KVF_TAG_LINK).U32(attr);
                return TRUE;
            }
            // Whole copies keep tags from a fixed list, and simple text accepts fewer than text
            // does: alignment and column tags, for instance, are kept for text alone. Tags outside
            // the list are dropped without failing the copy.
            const bool kept =
                simple ? (Between(code, KVF_TAG_FONT_SIZE, KVF_TAG_FONT_WEIGHT) ||
                          Between(code, KVF_TAG_WORD_SPACE, KVF_TAG_PAR_SKIP) ||
                          In(code, {KVF_TAG_RUBY_ALIGN, KVF_TAG_RUBY_OVERHANG, KVF_TAG_CHAR_SPACE, KVF_TAG_LINE_WIDTH}))
                       : (Between(code, KVF_TAG_FONT_SIZE, KVF_TAG_PAR_SKIP) ||
                          Between(code, KVF_TAG_ALIGNMENT, KVF_TAG_COLUMN_GAP) ||
                          In(code, {KVF_TAG_RUBY_ALIGN, KVF_TAG_RUBY_OVERHANG, KVF_TAG_EMP_DOTS_POSITION,
                                    KVF_TAG_EMP_LINE_POSITION, KVF_TAG_EMP_LINE_MODE, KVF_TAG_CHAR_SPACE,
                                    KVF_TAG_LINE_WIDTH, KVF_TAG_LINE_COLOR}));
            if (kept)
                header.Bytes(tag, length);
            return TRUE;
        });
        if (range)
            header.Tag(KVF_TAG_LINK).U32(SCRAP_TEXT_ATR_ID);
        std::vector<BYTE> stream;
        CScrapBytes filtered;
        // Passing this object lets the filter call CopyReference and InlineText, so the referenced
        // objects are appended during this call, before the text itself is written.
        if (!ok || !source.Stream(&stream) || !ScrapFilterText(stream, column, start, end, *this, &filtered))
            return 0;
        // A range of simple text becomes an ordinary text, and it is encoded as one too, since
        // type is also passed as the encoding.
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
        // The first link in the stream is taken as the block's content and anything after it is
        // ignored. A stream without a link leaves contentId at 0, which fails below.
        while (access.ReadTag(&tag, nullptr, &at)) {
            if (tag.code == KVF_TAG_LINK) {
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
                header.Tag(KVF_TAG_LINK).U32(SCRAP_TEXT_BLOCK_ATR_ID);
            }
            // Text is called directly here, so the content needs its own guard. The picture and
            // button branch needs none, as Whole sets it.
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
        // Also reached with 0 when the content is of a type that a block cannot carry over, so
        // such a block fails instead of being written empty.
        if (!newContent)
            return 0;
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_BLOCK).Append(header);
        CScrapBytes link;
        // The new stream holds just this link. Other tags in the source block's stream are not
        // carried over.
        link.Tag(KVF_TAG_LINK).U32(newContent);
        bytes.PlainStream(0, link).Tag(KVF_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_BLOCK, bytes) ? id : 0;
    }

    BOOL BlockHeader(const CSourceObject& source, CScrapBytes* header)
    {
        return source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == KVF_TAG_LINK) {
                DWORD attr = 0;
                // A link to something other than a block attribute becomes a 0 link. One that
                // cannot be opened or copied fails the whole header, and with it the block.
                if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_BLOCK_ATR}, &attr))
                    return FALSE;
                header->Tag(KVF_TAG_LINK).U32(attr);
            } else if (code == KVF_TAG_BACKGROUND) {
                DWORD image = 0;
                // In this tag the image id follows a two-byte field, so it is read at tag + 4. The
                // field is written back unchanged in front of the new id.
                if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_IMAGE}, &image))
                    return FALSE;
                header->Tag(code).U16(LoadLE16(tag + 2)).U32(image);
            } else if (In(code, {KVF_TAG_FRAME_STYLE, KVF_TAG_BLOCK_WIDTH, KVF_TAG_BLOCK_HEIGHT, KVF_TAG_RULE_CODE,
                                 KVF_TAG_BACKGROUND_COLOR, KVF_TAG_DIRECTION, KVF_TAG_FRAME_WIDTH, KVF_TAG_FRAME_COLOR,
                                 KVF_TAG_HEAD_MARGIN, KVF_TAG_SIDE_MARGIN, KVF_TAG_FOOT_MARGIN})) {
                header->Bytes(tag, length);
            }
            return TRUE;
        });
    }

    // An object whose header keeps the tags keep accepts, without a stream.
    DWORD Plain(const CSourceObject& source, const std::function<bool(WORD)>& keep)
    {
        // Suits objects whose header holds no ids to translate: the kept tags are copied byte for
        // byte, so an id inside one would still name the source object.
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
            return Between(code, KVF_TAG_FONT_SIZE, KVF_TAG_PAR_SKIP) ||
                   Between(code, KVF_TAG_ALIGNMENT, KVF_TAG_COLUMN_GAP) ||
                   In(code, {KVF_TAG_RUBY_ALIGN, KVF_TAG_RUBY_OVERHANG, KVF_TAG_EMP_DOTS_POSITION,
                             KVF_TAG_EMP_DOTS_CODE, KVF_TAG_EMP_LINE_POSITION, KVF_TAG_EMP_LINE_MODE,
                             KVF_TAG_CHAR_SPACE, KVF_TAG_LINE_WIDTH, KVF_TAG_LINE_COLOR});
        });
    }

    DWORD BlockAttribute(const CSourceObject& source)
    {
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == KVF_TAG_BACKGROUND) {
                    DWORD image = 0;
                    // Same handling as in BlockHeader: a background that is not an image turns
                    // into 0, while an image that fails to copy fails the attribute.
                    if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_IMAGE}, &image))
                        return FALSE;
                    header.Tag(code).U16(LoadLE16(tag + 2)).U32(image);
                } else if (code == KVF_TAG_FRAME_STYLE || Between(code, KVF_TAG_BLOCK_WIDTH, KVF_TAG_FOOT_MARGIN)) {
                    header.Bytes(tag, length);
                }
                return TRUE;
            }))
            return 0;
        const DWORD id = ScrapAllocateId();
        return WriteObject(id, KVF_TYPE_BLOCK_ATR, header, 0, nullptr, 0) ? id : 0;
    }

    // Pictures and sounds: the data stream KVF_TAG_DATA_OBJECT names copied when it is of one of the
    // stream types (else 0), the kept header tags copied.
    DWORD WithDataStream(const CSourceObject& source, std::initializer_list<WORD> streamTypes,
                         std::initializer_list<WORD> kept)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == KVF_TAG_DATA_OBJECT) {
                    DWORD stream = 0;
                    // Data of another type than those listed leaves a 0 id and the picture or
                    // sound is still written. Data that cannot be opened or copied fails it.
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
                // The object name is kept for image streams and the import type for imports; sound
                // data keeps no header tag.
                if ((type == KVF_TYPE_IMAGE_STREAM && code == KVF_TAG_OBJECT_NAME) ||
                    (type == KVF_TYPE_IMPORT && code == KVF_TAG_IMPORT_TYPE))
                    header.Bytes(tag, length);
                return TRUE;
            }) ||
            !source.Stream(&stream))
            return 0;
        // The record's stream content type goes in as the source flags here, where Font looks up
        // the flags tag in the header.
        return WriteObject(id, type, header, source.ContentType(), &stream, type) ? id : 0;
    }

    DWORD Font(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        std::vector<BYTE> stream;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                if (code == KVF_TAG_FONT_FACE || code == KVF_TAG_FONT_SECOND_TEXT)
                    header.Bytes(tag, length);
                return TRUE;
            }) ||
            !source.Stream(&stream))
            return 0;
        // Flags() walks the header a second time. This is reached only after the first walk has
        // succeeded.
        return WriteObject(id, KVF_TYPE_FONT, header, source.Flags(), &stream, KVF_TYPE_FONT) ? id : 0;
    }

    DWORD Button(const CSourceObject& source)
    {
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        if (!source.Header([&](WORD code, const BYTE* tag, DWORD length) {
                DWORD copy = 0;
                if (code == KVF_TAG_LINK) {
                    // Stricter than in the other rules: a link to anything but an image fails the
                    // button instead of leaving a 0 id.
                    if (!Ref(LoadLE32(tag + 2), {KVF_TYPE_IMAGE}, &copy, true))
                        return FALSE;
                    header.Tag(code).U32(copy);
                } else if (code == KVF_TAG_COMMAND_SHOW_OBJECT) {
                    // A shown window can contain this same button again. The inner request finds
                    // the button on m_path and gives 0, so the recursion ends there.
                    if (!Ref(LoadLE32(tag + 4), {KVF_TYPE_WINDOW, KVF_TYPE_POPUP_WIN, KVF_TYPE_SOUND}, &copy, true))
                        return FALSE;
                    // The two-byte field before the id is set to 0, not copied from the source.
                    header.Tag(code).U16(0).U32(copy);
                } else if (code != KVF_TAG_COMMAND_JUMP &&
                           (Between(code, KVF_TAG_BUTTON_FLAGS, KVF_TAG_BUTTON_IGNORED_2) ||
                            In(code, {KVF_TAG_COMMAND_LINK, KVF_TAG_COMMAND_CLOSE_POPUP, KVF_TAG_SOUND_STOP}))) {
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
                if (code == KVF_TAG_LINK) {
                    CSourceObject linked(LoadLE32(tag + 2));
                    // Links to other types are passed over, and a later block replaces an earlier
                    // one. If none is found the pop-up fails.
                    if (linked.IsOpen() && linked.Type() == KVF_TYPE_BLOCK)
                        block = LoadLE32(tag + 2);
                }
                return TRUE;
            }) ||
            !block)
            return 0;
        // Copied without its attributes, so a text block gets the fixed block attribute. None of
        // the pop-up's own header tags is kept.
        const DWORD copy = Whole(block);
        if (!copy)
            return 0;
        const DWORD id = ScrapAllocateId();
        CScrapBytes header;
        header.Tag(KVF_TAG_LINK).U32(copy);
        return WriteObject(id, KVF_TYPE_POPUP_WIN, header, 0, nullptr, 0) ? id : 0;
    }

    bool ReachesAlongF545(DWORD from, DWORD target)
    {
        DWORD current = from;
        for (int step = 0; current && step < SCRAP_COPY_MAX_DEPTH; ++step) {
            // Compared before the object is opened, so a list that is itself the target matches at
            // once. The step limit ends a chain of links that loops.
            if (current == target)
                return true;
            CSourceObject list(current);
            if (!list.IsOpen() || list.Type() != KVF_TYPE_BLOCK_LIST)
                return false;
            DWORD next = 0;
            list.Header([&](WORD code, const BYTE* tag, DWORD) {
                if (code == KVF_TAG_NEXT_BLOCK_LIST)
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
                if (In(code, {KVF_TAG_FRAME_STYLE, KVF_TAG_RULE_CODE, KVF_TAG_DIRECTION, KVF_TAG_FRAME_WIDTH,
                              KVF_TAG_CANVAS_WIDTH, KVF_TAG_CANVAS_HEIGHT, KVF_TAG_SHOW_ORDER_OPTIONS,
                              KVF_TAG_BACKGROUND_COLOR, KVF_TAG_FRAME_COLOR}))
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
            // An unreadable tag fails the canvas, whereas ScrapCopyRange just stops at one.
            if (!access.ReadTag(&tag, nullptr, &at))
                return 0;
            const BYTE* raw = stream.data() + at;
            const DWORD length = access.m_position - at;
            if (tag.code == KVF_TAG_PUT_POSITION || tag.code == KVF_TAG_MOVE_OBJECT) {
                // Offset of the object id within the raw tag. The bytes before it are copied
                // unchanged and the new id takes its place.
                const DWORD idAt = tag.code == KVF_TAG_PUT_POSITION ? 6 : 12;
                const DWORD placed = LoadLE32(raw + idAt);
                WORD type = 0;
                {
                    CSourceObject probe(placed);
                    if (!probe.IsOpen())
                        return 0;
                    type = probe.Type();
                }
                DWORD copy = 0;
                // A block put at a position keeps its own attributes, while a block that is moved
                // gets the fixed one if it holds text.
                if (type == KVF_TYPE_BLOCK)
                    copy = Whole(placed, tag.code == KVF_TAG_PUT_POSITION);
                else if (type == KVF_TYPE_POPUP_WIN || (tag.code == KVF_TAG_PUT_POSITION && type == KVF_TYPE_SOUND))
                    copy = Whole(placed);
                else
                    copy = DWORD(-1);
                // One failed object fails the whole canvas, unlike in Window, where it is left
                // out.
                if (copy == 0)
                    return 0;
                out.Bytes(raw, idAt).U32(copy == DWORD(-1) ? 0 : copy);
            } else if (In(tag.code, {KVF_TAG_VIEW_POINT, KVF_TAG_LINE_COLOR, KVF_TAG_FILL_COLOR, KVF_TAG_MOVE_TO,
                                     KVF_TAG_LINE_TO, KVF_TAG_DRAW_BOX, KVF_TAG_DRAW_ELLIPSE, KVF_TAG_WAIT,
                                     KVF_TAG_LINE_WIDTH, KVF_TAG_LINE_MODE, KVF_TAG_SOUND_STOP})) {
                out.Bytes(raw, length);
            }
        }
        CScrapBytes bytes;
        bytes.Begin(id, KVF_TYPE_CANVAS).Append(header).PlainStream(source.ContentType(), out).Tag(KVF_TAG_OBJECT_END);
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
        // Held in a std::function so that it can call itself for a mini page. Both levels write to
        // the same out, which puts the mini page's blocks where its link stood. A mini page inside
        // a mini page is skipped.
        std::function<BOOL(const std::vector<BYTE>&, bool)> walk = [&](const std::vector<BYTE>& units,
                                                                       bool inMiniPage) {
            CKVFBufStreamAccess access(units.data(), DWORD(units.size() & ~size_t(1)));
            while (access.m_position < access.m_size) {
                tagKVFTag tag;
                DWORD at = 0;
                if (!access.ReadTag(&tag, nullptr, &at))
                    return FALSE;
                if (tag.code == KVF_TAG_LINK) {
                    WORD type = 0;
                    std::vector<BYTE> inner;
                    {
                        // The mini page's stream is read while the object is open, and the object
                        // is given back before the walk goes into it.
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
                    // A block or canvas that failed to copy is left out and the window goes on.
                    // That is also what happens to a block whose button leads back to this window.
                    if (copy)
                        out.Tag(KVF_TAG_LINK).U32(copy);
                } else if (!inMiniPage && In(tag.code, {KVF_TAG_ADVANCE_ACROSS_LINES, KVF_TAG_ADVANCE_ALONG_LINE,
                                                        KVF_TAG_WAIT, KVF_TAG_RULED_LINE, KVF_TAG_SOUND_STOP})) {
                    out.Bytes(units.data() + at, access.m_position - at);
                }
            }
            return TRUE;
        };
        if (!walk(stream, false))
            return 0;
        CScrapBytes bytes;
        // The width, height and direction are fixed values, and those in the source header are not
        // used.
        bytes.Begin(id, KVF_TYPE_WINDOW)
            .Tag(KVF_TAG_WINDOW_WIDTH)
            .U16(560)
            .Tag(KVF_TAG_WINDOW_HEIGHT)
            .U16(700)
            .Tag(KVF_TAG_DIRECTION)
            .U16(52);
        // Must come before the stream is written, because header tags precede it. The result is
        // ignored, so a malformed header does not fail the window.
        source.Header([&](WORD code, const BYTE* tag, DWORD length) {
            if (code == KVF_TAG_SHOW_ORDER_OPTIONS)
                bytes.Bytes(tag, length);
            return TRUE;
        });
        bytes.PlainStream(source.ContentType(), out).Tag(KVF_TAG_OBJECT_END);
        return ScrapAppendObject(id, KVF_TYPE_WINDOW, bytes) ? id : 0;
    }

    // Source ids being copied at this moment, the outermost first. Guard adds and removes them.
    std::vector<DWORD> m_path;
    std::vector<DWORD> m_listTexts; // the texts of block-list chains this walk has copied
};

} // namespace

BYTE ScrapCopyKeyByte()
{
    // Stores the chosen byte back in the low half of the key word, so the next call starts from
    // it. The high byte stays: with 0x1234 and a chosen 0x56 the word becomes 0x1256. WriteObject
    // calls this for every stream it encodes.
    ScrapEngineState& state = ScrapState();
    const BYTE key = ScrapChooseKeyByte(LOBYTE(state.keyWord), LOBYTE(ScrapSourceGetKeyWord()));
    state.keyWord = WORD((state.keyWord & 0xFF00) | key);
    return key;
}

DWORD ScrapCopyObject(DWORD sourceId)
{
    // A new copier starts with an empty path and no texts noted, so separate calls do not affect
    // each other. The result is the new id, or 0 on failure.
    CCopier copier;
    return copier.Whole(sourceId);
}

int ScrapCopyRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset,
                   std::vector<DWORD>* topLevel)
{
    // Cleared before the first check, so it is empty on every early return.
    topLevel->clear();
    CSourceObject page(pageId);
    if (!page.IsOpen() || (page.Type() != KVF_TYPE_PAGE && page.Type() != KVF_TYPE_WINDOW))
        return -1;
    std::vector<BYTE> stream;
    // An unreadable stream is not reported as an error: the result is 0 with an empty list, while
    // -1 is kept for a page that cannot be opened or is of another type.
    if (!page.Stream(&stream))
        return 0;
    CCopier copier;
    // Shared by both levels of the walk, so a range that starts in a mini page carries on in the
    // page after it. The copier is shared as well, so a text spread over several block lists is
    // copied once.
    bool inRange = false;
    // Walks a page's or mini page's stream; FALSE at the first link that cannot be opened.
    std::function<bool(const std::vector<BYTE>&, int)> walk = [&](const std::vector<BYTE>& units, int depth) {
        CKVFBufStreamAccess access(units.data(), DWORD(units.size() & ~size_t(1)));
        tagKVFTag tag;
        DWORD at = 0;
        while (access.m_position < access.m_size && access.ReadTag(&tag, nullptr, &at)) {
            if (tag.code != KVF_TAG_LINK)
                continue;
            const DWORD id = tag.GetValue();
            CSourceObject object(id);
            if (!object.IsOpen())
                return false;
            const WORD type = object.Type();
            const bool start = id == startBlockId;
            // A block list can start the range only inside a mini page, the one place where lists
            // are copied. A start id of another type never opens the range, and nothing is copied.
            if (start &&
                (type == KVF_TYPE_BLOCK || type == KVF_TYPE_CANVAS || (depth > 0 && type == KVF_TYPE_BLOCK_LIST)))
                inRange = true;
            DWORD copy = 0;
            if (type == KVF_TYPE_BLOCK && inRange) {
                // With start block 10 at offset 40 and end block 12 at offset 8, block 10 gets
                // (40, 0), block 11 gets (0, 0) and block 12 gets (0, 8). If one block is both
                // start and end, it gets both offsets.
                copy = copier.RangeBlock(id, start ? startOffset : 0, id == endBlockId ? endOffset : 0);
            } else if (type == KVF_TYPE_CANVAS && inRange) {
                // The offsets do not apply to a canvas: it is copied whole even at an end of the
                // range.
                copy = copier.Whole(id);
            } else if (type == KVF_TYPE_BLOCK_LIST && depth > 0 && inRange) {
                copy = copier.BlockList(id, start, startOffset, endBlockId, endOffset);
            } else if (type == KVF_TYPE_MINI_PAGE && depth == 0) {
                std::vector<BYTE> inner;
                // A mini page whose stream cannot be read is skipped, but a link inside it that
                // cannot be opened ends the whole walk.
                if (object.Stream(&inner) && !walk(inner, depth + 1))
                    return false;
            }
            // Objects that failed, and lists whose text was copied before, give 0 and are left out
            // without stopping the walk.
            if (copy)
                topLevel->push_back(copy);
            // Tested after the copy so that the end block is part of the range.
            if (id == endBlockId)
                inRange = false;
        }
        return true;
    };
    // The result is ignored on purpose of the return value's meaning: what was copied before a
    // link that cannot be opened stays in topLevel, and the call still gives 0.
    walk(stream, 0);
    return 0;
}
