// Placing scraps in the scrapbook.
#include "scrapbook/ScrapPlacing.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFStreamCursor.h"
#include "bookfile/KVFTag.h"
#include "platform/FileApi.h"
#include "scrapbook/ScrapCopy.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileIo.h"
#include "scrapbook/ScrapResult.h"
#include "scrapbook/ScrapTags.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Places a scrap, either a picture or a range of a book's page, by adding its objects to the
// session's object list and rewriting the receiving page and the table of contents to refer to
// them. New bytes are appended to the session's temporary files, and a rewritten object keeps its
// node, which is pointed at the new bytes. ScrapFindReceivingPage must have succeeded first,
// because the placing routines index the list with the page node it stores. They work in a fixed
// order: make room on the page, add the objects, rewrite the page, then the contents. A failure
// part way leaves the objects added so far in the list.
constexpr WORD kImageStreamFlags = 0x0013;
constexpr WORD kButtonKindJump = 21;
// Both sizes go into the image object as constants; the bitmap's own dimensions are not read here.
constexpr DWORD kPictureWidth = 600;
constexpr DWORD kPictureHeight = 800;
// The corner brackets 『 and 』 that enclose the label text.
constexpr char16_t kLabelOpen = u'\u300E';
constexpr char16_t kLabelClose = u'\u300F';
// Largest object the placing code reads whole: a page, a page tree or the table of contents.
constexpr DWORD kMaxReadObject = 64u << 20;

// An empty object gives an empty vector, not a failure, so callers check the size before they read
// fields.
std::optional<std::vector<BYTE>> ReadNode(const ScrapObjectNode& node)
{
    // The size is tested before the buffer is allocated, so a damaged length cannot ask for
    // gigabytes.
    if (node.file == INVALID_HANDLE_VALUE || node.size > kMaxReadObject)
        return std::nullopt;
    std::vector<BYTE> bytes(node.size);
    if (node.size > 0 && !ScrapReadAt(node.file, node.offset, bytes.data(), node.size))
        return std::nullopt;
    return bytes;
}

// Searches from the front and gives the first node with the id, or SCRAP_NO_NODE.
size_t FindNode(DWORD id)
{
    const auto& objects = ScrapState().objects;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].id == id)
            return i;
    return SCRAP_NO_NODE;
}

// Appends the bytes at the end of a temporary file; FALSE on a short write.
BOOL WriteToFile(HANDLE file, const CScrapBytes& bytes, DWORD* offset)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER end;
    // Moving by zero from the end both positions the file and yields its size. Node offsets are
    // 32-bit, so an append is refused when its end would reach 0xFFFFFFFF: at 0xFFFFFFF0, 14 bytes
    // pass and 15 do not.
    if (!SetFilePointerEx(file, zero, &end, FILE_END) || end.QuadPart + int64_t(bytes.Size()) >= 0xFFFFFFFFll)
        return FALSE;
    *offset = DWORD(end.QuadPart);
    return ScrapWriteAll(file, bytes.Data().data(), DWORD(bytes.Size()));
}

// A new object of the scrap, appended to the object list.
BOOL AddObject(HANDLE file, DWORD id, WORD type, const CScrapBytes& bytes)
{
    DWORD offset = 0;
    if (!WriteToFile(file, bytes, &offset))
        return FALSE;
    // The node is added after the bytes are written in full, so a failed write leaves no node
    // pointing at partial data.
    ScrapAddNode(id, type, file, offset, DWORD(bytes.Size()));
    return TRUE;
}

// An existing object rewritten: its node keeps its place and id and points at the new bytes.
BOOL ReplaceObject(HANDLE file, size_t node, const CScrapBytes& bytes)
{
    DWORD offset = 0;
    if (!WriteToFile(file, bytes, &offset))
        return FALSE;
    // The old bytes stay where they are in their file. File, offset and size change together, and
    // only after the write has succeeded, so a failure leaves the node describing the old object.
    ScrapObjectNode& target = ScrapState().objects[node];
    target.file = file;
    target.offset = offset;
    target.size = DWORD(bytes.Size());
    return TRUE;
}

// One tag of an object as stored: its code and the bytes from the code to the end of its
// parameter, sized by the book reader's tag table.
struct RawTag {
    // The range includes the two bytes of the code, so copying from start to end reproduces the
    // tag as stored.
    WORD code = 0;
    DWORD start = 0;
    DWORD end = 0;
};

// Steps through an object's tags, or through a decoded stream in which characters stand between
// the tags. It keeps a reference to the vector and a reader over its data, so the vector must
// outlive the walker and must not be resized meanwhile.
class TagWalker {
public:
    explicit TagWalker(const std::vector<BYTE>& bytes) : m_bytes(bytes), m_access(bytes.data(), DWORD(bytes.size())) {}

    // FALSE at the end or at a unit that is not a tag of the table.
    BOOL Next(RawTag* tag, bool characters = false)
    {
        if (m_access.m_position >= m_access.m_size)
            return FALSE;
        tag->start = m_access.m_position;
        tagKVFTag read;
        if (!KVFReadTag(&m_access, &read, nullptr, characters))
            return FALSE;
        // Outside streams a unit must carry the high byte 0xF5 to count as a tag. With characters
        // set, other units are returned too, and the caller sorts them by code.
        if (!characters && (read.code >> 8) != 0xF5)
            return FALSE;
        tag->code = read.code;
        tag->end = m_access.m_position;
        return TRUE;
    }
    // Passes over stored stream bytes, which need not be tags. The sum is 64-bit so that a large
    // length read from the object cannot wrap past the check.
    BOOL Skip(DWORD n)
    {
        if (uint64_t(m_access.m_position) + n > m_access.m_size)
            return FALSE;
        m_access.m_position += n;
        return TRUE;
    }
    DWORD Position() const { return m_access.m_position; }
    // Does no range check: the offset has to come from a tag already read or from a successful
    // Skip.
    const BYTE* At(DWORD offset) const { return m_bytes.data() + offset; }
    // The parameter follows the two-byte code. The tag read must have at least that many parameter
    // bytes.
    DWORD U32After(const RawTag& tag) const { return LoadLE32(At(tag.start + 2)); }
    WORD U16After(const RawTag& tag) const { return LoadLE16(At(tag.start + 2)); }

private:
    const std::vector<BYTE>& m_bytes;
    CKVFBufStreamAccess m_access;
};

// Declared ahead because CountLinks needs it before its definition.
std::optional<std::vector<BYTE>> DecodedStoredStream(const ScrapObjectNode& node);

// The links of a page's stream: every KVF_TAG_LINK after KVF_TAG_STREAM_BEGIN, counted in the decoded stream when
// it is stored compressed or scrambled. -1 when that stream does not decode.
int CountLinks(const ScrapObjectNode& node, const std::vector<BYTE>& page)
{
    TagWalker walker(page);
    RawTag tag;
    int links = 0;
    // Links before the stream refer to attributes, such as the one MakeNewListPage writes, and are
    // not counted. Once the stream begins, the walker also has to accept character units.
    bool inStream = false;
    WORD flags = 0;
    while (walker.Next(&tag, inStream)) {
        // The flags stand before the stream in the object, so they are known when its begin tag is
        // met.
        if (!inStream && tag.code == KVF_TAG_STREAM_FLAGS)
            flags = walker.U16After(tag);
        // Stored bytes that are compressed or scrambled cannot be walked as tags. The decoded copy
        // is counted instead, and the walk ends there.
        if (!inStream && tag.code == KVF_TAG_STREAM_BEGIN && (flags & (KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED))) {
            std::optional<std::vector<BYTE>> decoded = DecodedStoredStream(node);
            if (!decoded)
                return -1;
            TagWalker inner(*decoded);
            RawTag unit;
            while (inner.Next(&unit, true))
                if (unit.code == KVF_TAG_LINK)
                    ++links;
            return links;
        }
        if (tag.code == KVF_TAG_STREAM_BEGIN)
            inStream = true;
        else if (inStream && tag.code == KVF_TAG_LINK)
            ++links;
    }
    return links;
}

// Adds an empty list page and appends its id to the page tree, so that the page just added becomes
// the receiving page.
BOOL MakeNewListPage()
{
    ScrapEngineState& state = ScrapState();
    const DWORD pageId = ScrapAllocateId();
    CScrapBytes page;
    // The contents list is written with a count of zero so that RewriteReceivingPage finds the tag
    // and can extend it; the empty stream below serves the same purpose for the links.
    page.Begin(pageId, KVF_TYPE_PAGE).Tag(KVF_TAG_CONTAINED_OBJECTS).U16(0);
    page.Tag(KVF_TAG_LINK).U32(SCRAP_LIST_PAGE_ATR_ID).Tag(KVF_TAG_PARENT_PAGE_TREE).U32(SCRAP_PAGE_TREE_ID);
    page.PlainStream(0, CScrapBytes()).Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(state.pageFile.Handle(), pageId, KVF_TYPE_PAGE, page))
        return FALSE;
    // AddObject has just put the page at the end of the list.
    state.lastPageNode = state.objects.size() - 1;

    std::optional<std::vector<BYTE>> tree = ReadNode(state.objects[state.pageTreeNode]);
    // The tree starts with an 8-byte begin tag, the page list's code at 8 and its count at 10; the
    // page ids follow from 12.
    if (!tree || tree->size() < 12)
        return FALSE;
    const WORD count = LoadLE16(tree->data() + 10);
    // A count of 3 needs 12 + 3 * 4 = 24 bytes. A count of 0xFFFF is refused because one more
    // would not fit in 16 bits.
    if (tree->size() < 12 + size_t(count) * 4 || count == 0xFFFF)
        return FALSE;
    CScrapBytes rewritten;
    // The tree is built anew from the begin tag, the old ids in their order, the new id last and
    // the end tag; other tags of the old tree are not carried over.
    rewritten.Begin(SCRAP_PAGE_TREE_ID, KVF_TYPE_PAGE_TREE).Tag(KVF_TAG_PAGE_LIST).U16(WORD(count + 1));
    rewritten.Bytes(tree->data() + 12, size_t(count) * 4).U32(pageId).Tag(KVF_TAG_OBJECT_END);
    return ReplaceObject(state.tmpFile.Handle(), state.pageTreeNode, rewritten);
}

// The receiving page: the last page of the page tree, or a new list page when it is full.
int PrepareReceivingPage()
{
    ScrapEngineState& state = ScrapState();
    std::optional<std::vector<BYTE>> page = ReadNode(state.objects[state.lastPageNode]);
    if (!page)
        return SCRAP_WRITE_FAILED;
    // The count is taken before the scrap's links are added, so a page one link short of the limit
    // still receives a picture's two links. After success lastPageNode may name a different page,
    // so callers read it after this call.
    if (CountLinks(state.objects[state.lastPageNode], *page) >= SCRAP_LINKS_PER_PAGE && !MakeNewListPage())
        return SCRAP_WRITE_FAILED;
    return 0;
}

// Builds a block that shows one object. The same link tag serves two roles: before the stream it
// names the block's attributes, inside the stream the object shown.
CScrapBytes LinkBlock(DWORD id, DWORD attributeId, DWORD linkedId)
{
    CScrapBytes stream;
    stream.Tag(KVF_TAG_LINK).U32(linkedId);
    CScrapBytes block;
    block.Begin(id, KVF_TYPE_BLOCK).Tag(KVF_TAG_LINK).U32(attributeId).PlainStream(0, stream);
    block.Tag(KVF_TAG_OBJECT_END);
    return block;
}

// The page lists both ids among its contents, but its stream links to the block alone, which in
// turn shows the text.
struct LabelIds {
    DWORD text = 0;
    DWORD block = 0;
};

BOOL MakeLabel(const ScrapLabel& label, LabelIds* ids)
{
    HANDLE file = ScrapState().tmpFile.Handle();
    const SYSTEMTIME today = ScrapToday();
    char date[32];
    // Month and day are padded with a space, not a zero: 5 March 2024 gives "  2024/ 3/ 5 ".
    std::snprintf(date, sizeof date, "  %04d/%2d/%2d ", today.wYear, today.wMonth, today.wDay);

    CScrapBytes stream;
    stream.Tag(KVF_TAG_PARAGRAPH_BEGIN).U32(0).U16(kLabelOpen);
    // The text is in 16-bit units, so an odd last byte is dropped: 7 bytes become 6. A null text
    // leaves the brackets empty.
    if (label.text)
        stream.Bytes(label.text, label.bytes & ~1u);
    stream.U16(kLabelClose).Tag(KVF_TAG_FILL_REPEAT).U16(0x0020).Tag(KVF_TAG_KOMA_BEGIN);
    // The date holds ASCII characters, so widening each one to 16 bits gives its character code in
    // the stream.
    for (const char* p = date; *p; ++p)
        stream.U16(char16_t(*p));
    stream.Tag(KVF_TAG_KOMA_END).Tag(KVF_TAG_PARAGRAPH_END);

    // The text object comes first because the block's stream needs its id.
    ids->text = ScrapAllocateId();
    CScrapBytes text;
    text.Begin(ids->text, KVF_TYPE_TEXT).Tag(KVF_TAG_LINK).U32(SCRAP_LABEL_TEXT_ATR_ID).PlainStream(0, stream);
    text.Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(file, ids->text, KVF_TYPE_TEXT, text))
        return FALSE;
    ids->block = ScrapAllocateId();
    return AddObject(file, ids->block, KVF_TYPE_BLOCK, LinkBlock(ids->block, SCRAP_LABEL_BLOCK_ATR_ID, ids->text));
}

// Decides which page tags are copied unchanged. The begin and end tags, the contents list and the
// stream's flags, length and begin tag have cases of their own in RewriteReceivingPage; a tag
// known to neither is dropped.
bool IsKeptPageTag(WORD code)
{
    switch (code) {
    case KVF_TAG_LINK:
    case KVF_TAG_ODD_HEADER:
    case KVF_TAG_EVEN_HEADER:
    case KVF_TAG_ODD_FOOTER:
    case KVF_TAG_EVEN_FOOTER:
    case KVF_TAG_SHOW_BLOCK:
    case KVF_TAG_PARENT_PAGE_TREE:
    case KVF_TAG_DIRECTION:
    case KVF_TAG_ADVANCE_ACROSS_LINES:
    case KVF_TAG_ADVANCE_ALONG_LINE:
    case KVF_TAG_WAIT:
    case KVF_TAG_SHOW_ORDER_OPTIONS:
    case KVF_TAG_BACKGROUND:
    case KVF_TAG_PANES:
    case KVF_TAG_RULED_LINE:
    // The rewriting code writes the stream's begin tag itself, and the end tag reaches the new
    // page through this case.
    case KVF_TAG_STREAM_END:
    case KVF_TAG_SHOW_ORDER_BEGIN:
    case KVF_TAG_SHOW_ORDER_END:
    case KVF_TAG_SOUND_STOP:
        return true;
    default:
        // Both ranges include their ends and each code between them.
        return (code >= KVF_TAG_TOP_MARGIN && code <= KVF_TAG_FOOTER_HEIGHT) ||
               (code >= KVF_TAG_BLANK_PAGE_STYLE && code <= KVF_TAG_EVEN_LEFT_MARGIN);
    }
}

// The units that survive in the page's own stream. Characters and tags not listed are left out
// when the page is rewritten.
bool IsKeptStreamTag(WORD code)
{
    switch (code) {
    case KVF_TAG_LINK:
    case KVF_TAG_BACKGROUND:
    case KVF_TAG_ADVANCE_ACROSS_LINES:
    case KVF_TAG_ADVANCE_ALONG_LINE:
    case KVF_TAG_WAIT:
    case KVF_TAG_PANES:
    case KVF_TAG_RULED_LINE:
    case KVF_TAG_SOUND_STOP:
        return true;
    default:
        return false;
    }
}

// The decoded stream of an object still stored compressed or scrambled in the old scrapbook,
// read with the book reader's stream code under the scrapbook's own key; none for an object of
// the session (those are written plain) or one whose stream does not decode.
std::optional<std::vector<BYTE>> DecodedStoredStream(const ScrapObjectNode& node)
{
    const ScrapEngineState& state = ScrapState();
    // The cursor below looks the object up by path and id, so it can serve only nodes whose bytes
    // still lie in the old scrapbook. A rewritten node points at a temporary file and is refused
    // here.
    if (node.file != state.scrapbook || state.scrapbookPath.empty())
        return std::nullopt;
    CKVFStreamCursor cursor;
    if (!cursor.OpenFile(state.scrapbookPath.c_str(), node.id))
        return std::nullopt;
    // Right after opening, the remaining count is the whole decoded length. An empty stream gives
    // an empty vector, which callers can tell from a failure.
    std::vector<BYTE> decoded(cursor.GetRemaining());
    if (!decoded.empty() && !cursor.Read(decoded.data(), DWORD(decoded.size())))
        return std::nullopt;
    return decoded;
}

// The receiving page with the new contents ids and the new links at the end of its stream. A
// stream stored compressed or scrambled is decoded first and written plain; one that does not
// decode is damaged: -4.
int RewriteReceivingPage(const std::vector<DWORD>& newIds, const CScrapBytes& newLinks)
{
    ScrapEngineState& state = ScrapState();
    std::optional<std::vector<BYTE>> page = ReadNode(state.objects[state.lastPageNode]);
    if (!page)
        return SCRAP_WRITE_FAILED;
    TagWalker walker(*page);
    RawTag tag;
    if (!walker.Next(&tag) || tag.code != KVF_TAG_OBJECT_BEGIN)
        return SCRAP_DAMAGED;
    CScrapBytes out;
    out.Bytes(walker.At(tag.start), tag.end - tag.start);
    // Flags and length are held back, not copied, because both change with the stream; they are
    // written together once the new stream is complete.
    WORD flags = 0;
    DWORD storedLength = 0;
    bool streamSeen = false, ended = false;
    // The loop ends at the object's end tag or when the walker meets something it cannot read. In
    // the second case ended stays false and the page is reported as damaged.
    while (!ended && walker.Next(&tag)) {
        const DWORD length = tag.end - tag.start;
        switch (tag.code) {
        case KVF_TAG_OBJECT_END:
            out.Bytes(walker.At(tag.start), length);
            ended = true;
            break;
        case KVF_TAG_CONTAINED_OBJECTS: {
            const WORD count = walker.U16After(tag);
            std::vector<DWORD> ids;
            for (WORD i = 0; i < count; ++i) {
                // The ids begin 4 bytes into the tag, after the 2-byte code and the 2-byte count.
                DWORD id = LoadLE32(walker.At(tag.start + 4 + 4 * i));
                // Old ids that are also new are left out, so an id shared by several scraps, such
                // as a button state, is listed once. Old {7, 9} with new {9, 12} becomes {7, 9,
                // 12}.
                if (std::find(newIds.begin(), newIds.end(), id) == newIds.end())
                    ids.push_back(id);
            }
            ids.insert(ids.end(), newIds.begin(), newIds.end());
            // The count is stored in 16 bits, so a longer list means the page can take no more.
            if (ids.size() > 0xFFFF)
                return SCRAP_FULL;
            out.Tag(KVF_TAG_CONTAINED_OBJECTS).U16(WORD(ids.size()));
            for (DWORD id : ids)
                out.U32(id);
            break;
        }
        case KVF_TAG_STREAM_FLAGS:
            flags = walker.U16After(tag);
            break;
        case KVF_TAG_STORED_LENGTH:
            storedLength = walker.U32After(tag);
            break;
        case KVF_TAG_STREAM_BEGIN: {
            // Taken before Skip moves the walker on: this is where the stream's bytes begin.
            const DWORD streamStart = walker.Position();
            if (!walker.Skip(storedLength))
                return SCRAP_DAMAGED;
            std::vector<BYTE> stored(walker.At(streamStart), walker.At(streamStart) + storedLength);
            if (flags & (KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED)) {
                std::optional<std::vector<BYTE>> decoded = DecodedStoredStream(state.objects[state.lastPageNode]);
                if (!decoded)
                    return SCRAP_DAMAGED;
                // The walker has already passed the stored bytes by their stored length, so a
                // decoded stream of another length does not disturb the tags that follow.
                stored = std::move(*decoded);
            }
            TagWalker inner(stored);
            CScrapBytes stream;
            RawTag unit;
            while (inner.Next(&unit, true))
                if (IsKeptStreamTag(unit.code))
                    stream.Bytes(inner.At(unit.start), unit.end - unit.start);
            // The inner walk also stops at a unit it cannot read. A position short of the end
            // means that part of the stream would be lost, so the page is refused.
            if (inner.Position() != stored.size())
                return SCRAP_DAMAGED;
            // New links go after the kept ones, so scraps appear in the order they were placed.
            stream.Append(newLinks);
            // The stream is plain now, so only the content bits of the flags are kept, and the
            // length is that of the rewritten stream.
            out.Tag(KVF_TAG_STREAM_FLAGS).U16(WORD(flags & KVF_STREAM_CONTENT_MASK));
            out.Tag(KVF_TAG_STORED_LENGTH).U32(DWORD(stream.Size())).Tag(KVF_TAG_STREAM_BEGIN).Append(stream);
            streamSeen = true;
            break;
        }
        default:
            if (IsKeptPageTag(tag.code))
                out.Bytes(walker.At(tag.start), length);
            break;
        }
    }
    // A page without a stream has no place for the new links. Nothing has been replaced yet, so
    // the node still describes the old page.
    if (!ended || !streamSeen)
        return SCRAP_DAMAGED;
    return ReplaceObject(state.tmpFile.Handle(), state.lastPageNode, out) ? 0 : SCRAP_WRITE_FAILED;
}

// The table of contents with one more entry {receiving page, object, label}.
int RewriteToc(DWORD objectId, const ScrapLabel& label)
{
    ScrapEngineState& state = ScrapState();
    std::optional<std::vector<BYTE>> toc = ReadNode(state.objects[state.tocNode]);
    if (!toc)
        return SCRAP_WRITE_FAILED;
    // Read after PrepareReceivingPage, so the entry names the new list page when one was made.
    const DWORD pageId = state.objects[state.lastPageNode].id;
    // The same even length that MakeLabel uses; a null text counts as 0.
    const WORD labelBytes = WORD(label.text ? label.bytes & ~1u : 0);
    TagWalker walker(*toc);
    RawTag tag;
    CScrapBytes out;
    DWORD storedLength = 0;
    // A stream stored compressed or scrambled is decoded and written plain.
    std::optional<std::vector<BYTE>> decoded;
    bool ended = false, streamSeen = false, lengthSeen = false;
    while (!ended && walker.Next(&tag)) {
        const DWORD length = tag.end - tag.start;
        switch (tag.code) {
        case KVF_TAG_OBJECT_BEGIN:
        case KVF_TAG_STREAM_END:
            out.Bytes(walker.At(tag.start), length);
            break;
        case KVF_TAG_OBJECT_END:
            out.Bytes(walker.At(tag.start), length);
            ended = true;
            break;
        case KVF_TAG_STREAM_FLAGS: {
            const WORD flags = walker.U16After(tag);
            if (flags & (KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED)) {
                // The decoded length is written as the stored one: the flags must come first.
                decoded = lengthSeen ? std::nullopt : DecodedStoredStream(state.objects[state.tocNode]);
                if (!decoded)
                    return SCRAP_DAMAGED;
            }
            out.Tag(KVF_TAG_STREAM_FLAGS).U16(WORD(flags & KVF_STREAM_CONTENT_MASK));
            break;
        }
        case KVF_TAG_STORED_LENGTH:
            // Kept as stored, because Skip below has to pass the bytes actually in the object even
            // when the stream was decoded.
            storedLength = walker.U32After(tag);
            lengthSeen = true;
            // An entry adds 14 bytes besides its label: 4 for its offset, 4 for the page id, 4 for
            // the object id and 2 for the label length. A label of 10 bytes makes the stream 24
            // longer.
            out.Tag(KVF_TAG_STORED_LENGTH).U32((decoded ? DWORD(decoded->size()) : storedLength) + labelBytes + 14);
            break;
        case KVF_TAG_STREAM_BEGIN: {
            if (!walker.Skip(storedLength))
                return SCRAP_DAMAGED;
            // Skip has moved the walker past the stream, so its bytes are the storedLength bytes
            // before the current position.
            std::vector<BYTE> stored =
                decoded ? std::move(*decoded)
                        : std::vector<BYTE>(walker.At(walker.Position() - storedLength), walker.At(walker.Position()));
            // From here on the length means the plain stream, whether or not it was decoded.
            storedLength = DWORD(stored.size());
            if (storedLength < 4)
                return SCRAP_DAMAGED;
            const BYTE* base = stored.data();
            const WORD count = LoadLE16(base);
            // The stream opens with a 16-bit count and two further bytes, followed by one 32-bit
            // offset per entry; two entries put the end of the offsets at 4 + 2 * 4 = 12.
            const DWORD offsetsEnd = 4 + DWORD(count) * 4;
            // One more entry must fit in the 16-bit count, and the offsets must lie within the
            // stream.
            if (count == 0xFFFF || offsetsEnd > storedLength)
                return SCRAP_DAMAGED;
            out.Tag(KVF_TAG_STREAM_BEGIN).U16(WORD(count + 1)).Bytes(base + 2, 2);
            // Offsets are counted from the end of the offset list, so the old ones stay valid
            // although the list grows. With two entries in a stream of 60 bytes the new entry's
            // offset is 60 - 12 = 48, just behind the old entries.
            out.Bytes(base + 4, DWORD(count) * 4).U32(storedLength - offsetsEnd);
            out.Bytes(base + offsetsEnd, storedLength - offsetsEnd);
            out.U32(pageId).U32(objectId).U16(labelBytes);
            if (labelBytes)
                out.Bytes(label.text, labelBytes);
            streamSeen = true;
            break;
        }
        // Tags without a case of their own are dropped from the rewritten contents.
        default:
            break;
        }
    }
    // The contents are replaced only when the stream and the end tag were both found; otherwise
    // the old object stays in use.
    if (!ended || !streamSeen)
        return SCRAP_DAMAGED;
    return ReplaceObject(state.tocFile.Handle(), state.tocNode, out) ? 0 : SCRAP_WRITE_FAILED;
}

} // namespace

// Stores the node of the last page in the page tree as the receiving page. It also checks the
// tree's layout, on which MakeNewListPage later relies when it reads the count and the ids at
// fixed positions.
BOOL ScrapFindReceivingPage()
{
    ScrapEngineState& state = ScrapState();
    if (state.pageTreeNode == SCRAP_NO_NODE)
        return FALSE;
    std::optional<std::vector<BYTE>> tree = ReadNode(state.objects[state.pageTreeNode]);
    if (!tree || tree->size() < 12 || LoadLE16(tree->data()) != KVF_TAG_OBJECT_BEGIN ||
        LoadLE16(tree->data() + 8) != KVF_TAG_PAGE_LIST)
        return FALSE;
    const WORD count = LoadLE16(tree->data() + 10);
    if (count == 0 || tree->size() < 12 + size_t(count) * 4)
        return FALSE;
    // The last of three ids lies at 12 + 2 * 4 = 20.
    const DWORD lastPage = LoadLE32(tree->data() + 12 + size_t(count - 1) * 4);
    // Scraps placed in an object that is not a page would be kept where no page shows them.
    state.lastPageNode = FindNode(lastPage);
    if (state.lastPageNode != SCRAP_NO_NODE && state.objects[state.lastPageNode].type != KVF_TYPE_PAGE)
        state.lastPageNode = SCRAP_NO_NODE;
    return state.lastPageNode != SCRAP_NO_NODE;
}

// Stores the picture on a page of its own and puts a button that jumps there, with a label, on the
// receiving page. Each object is written after the id it refers to has been allocated: the stream,
// the image, the block showing it, the page with its tree, then the button and its block.
int ScrapPlacePicture(const ScrapBitmap& bitmap, const ScrapLabel& label)
{
    ScrapEngineState& state = ScrapState();
    HANDLE file = state.tmpFile.Handle();
    // Comes first because it may add a list page and change the receiving page.
    if (int prepared = PrepareReceivingPage(); prepared < 0)
        return prepared;

    const DWORD streamId = ScrapAllocateId();
    CScrapBytes picture;
    // The bitmap's bytes are copied unchanged into the stream; the image object below refers to
    // them by the stream's id.
    picture.Bytes(bitmap.bytes, bitmap.length);
    CScrapBytes imageStream;
    imageStream.Begin(streamId, KVF_TYPE_IMAGE_STREAM).PlainStream(kImageStreamFlags, picture).Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(file, streamId, KVF_TYPE_IMAGE_STREAM, imageStream))
        return SCRAP_WRITE_FAILED;

    const DWORD imageId = ScrapAllocateId();
    CScrapBytes image;
    image.Begin(imageId, KVF_TYPE_IMAGE)
        .Tag(KVF_TAG_IMAGE_SOURCE_RECT)
        .U16(0)
        .U16(0)
        .U16(kPictureWidth)
        .U16(kPictureHeight);
    image.Tag(KVF_TAG_IMAGE_SIZE).U16(kPictureWidth).U16(kPictureHeight);
    image.Tag(KVF_TAG_DATA_OBJECT).U32(streamId).Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(file, imageId, KVF_TYPE_IMAGE, image))
        return SCRAP_WRITE_FAILED;

    const DWORD pictureBlockId = ScrapAllocateId();
    if (!AddObject(file, pictureBlockId, KVF_TYPE_BLOCK,
                   LinkBlock(pictureBlockId, SCRAP_PICTURE_BLOCK_ATR_ID, imageId)))
        return SCRAP_WRITE_FAILED;

    // Page and tree refer to each other, so both ids are allocated before either object is built.
    const DWORD picturePageId = ScrapAllocateId();
    const DWORD pictureTreeId = ScrapAllocateId();
    CScrapBytes pageStream;
    pageStream.Tag(KVF_TAG_LINK).U32(pictureBlockId);
    CScrapBytes page;
    page.Begin(picturePageId, KVF_TYPE_PAGE).Tag(KVF_TAG_PARENT_PAGE_TREE).U32(pictureTreeId);
    page.Tag(KVF_TAG_LINK).U32(SCRAP_PICTURE_PAGE_ATR_ID).PlainStream(0, pageStream).Tag(KVF_TAG_OBJECT_END);
    CScrapBytes tree;
    tree.Begin(pictureTreeId, KVF_TYPE_PAGE_TREE).Tag(KVF_TAG_PAGE_LIST).U16(1).U32(picturePageId);
    tree.Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(file, picturePageId, KVF_TYPE_PAGE, page) ||
        !AddObject(file, pictureTreeId, KVF_TYPE_PAGE_TREE, tree))
        return SCRAP_WRITE_FAILED;

    const DWORD buttonId = ScrapAllocateId();
    CScrapBytes button;
    button.Begin(buttonId, KVF_TYPE_BUTTON).Tag(KVF_TAG_BUTTON_FLAGS).U16(kButtonKindJump);
    // The three button states show shared objects with fixed ids, so these are linked here and not
    // created.
    button.Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
        .Tag(KVF_TAG_LINK)
        .U32(SCRAP_BUTTON_STATE_IDS[0])
        .Tag(KVF_TAG_BUTTON_NORMAL_END);
    button.Tag(KVF_TAG_BUTTON_FOCUSED_BEGIN)
        .Tag(KVF_TAG_LINK)
        .U32(SCRAP_BUTTON_STATE_IDS[1])
        .Tag(KVF_TAG_BUTTON_FOCUSED_END);
    button.Tag(KVF_TAG_BUTTON_PRESSED_BEGIN)
        .Tag(KVF_TAG_LINK)
        .U32(SCRAP_BUTTON_STATE_IDS[2])
        .Tag(KVF_TAG_BUTTON_IGNORED_1);
    // The jump stands inside the pressed section and names both the picture's page and the block
    // on it.
    button.Tag(KVF_TAG_COMMAND_JUMP)
        .U32(picturePageId)
        .U32(pictureBlockId)
        .Tag(KVF_TAG_BUTTON_IGNORED_2)
        .Tag(KVF_TAG_BUTTON_PRESSED_END);
    button.Tag(KVF_TAG_OBJECT_END);
    if (!AddObject(file, buttonId, KVF_TYPE_BUTTON, button))
        return SCRAP_WRITE_FAILED;

    const DWORD buttonBlockId = ScrapAllocateId();
    if (!AddObject(file, buttonBlockId, KVF_TYPE_BLOCK, LinkBlock(buttonBlockId, SCRAP_BUTTON_BLOCK_ATR_ID, buttonId)))
        return SCRAP_WRITE_FAILED;

    LabelIds labelIds;
    if (!MakeLabel(label, &labelIds))
        return SCRAP_WRITE_FAILED;

    // The shared button and attribute ids are listed for every picture; RewriteReceivingPage
    // removes the repeats. The picture's own stream, image, block and page are not listed, since
    // the receiving page reaches them through the button's jump.
    const std::vector<DWORD> contents = {buttonId,
                                         SCRAP_BUTTON_STATE_IDS[0],
                                         SCRAP_BUTTON_STATE_IDS[1],
                                         SCRAP_BUTTON_STATE_IDS[2],
                                         buttonBlockId,
                                         SCRAP_BUTTON_BLOCK_ATR_ID,
                                         labelIds.text,
                                         labelIds.block,
                                         SCRAP_LABEL_BLOCK_ATR_ID,
                                         SCRAP_LABEL_TEXT_ATR_ID};
    // Only the two blocks are linked, the button before the label, with advances across the lines
    // to space them and to separate this scrap from the next.
    CScrapBytes links;
    links.Tag(KVF_TAG_ADVANCE_ACROSS_LINES)
        .U16(5)
        .Tag(KVF_TAG_ADVANCE_ACROSS_LINES)
        .U16(10)
        .Tag(KVF_TAG_LINK)
        .U32(buttonBlockId);
    links.Tag(KVF_TAG_ADVANCE_ACROSS_LINES)
        .U16(5)
        .Tag(KVF_TAG_LINK)
        .U32(labelIds.block)
        .Tag(KVF_TAG_ADVANCE_ACROSS_LINES)
        .U16(25);
    if (int rewritten = RewriteReceivingPage(contents, links); rewritten < 0)
        return rewritten;
    // Last, so that no contents entry is made for a scrap whose page could not be rewritten. The
    // entry points at the button's block, which lies on the receiving page.
    return RewriteToc(buttonBlockId, label);
}

// Lets other code add an object to the list with its bytes in the same temporary file that the
// placing routines use. The id must already be allocated.
BOOL ScrapAppendObject(DWORD id, WORD type, const CScrapBytes& bytes)
{
    return AddObject(ScrapState().tmpFile.Handle(), id, type, bytes);
}

int ScrapPlaceRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset,
                    const ScrapLabel& label)
{
    // Has to run before the list's size is taken below, or a new list page would be counted among
    // the copies and listed in its own contents.
    if (int prepared = PrepareReceivingPage(); prepared < 0)
        return prepared;
    ScrapEngineState& state = ScrapState();
    // The copies are recognised by position: whatever the list gains during ScrapCopyRange lies
    // from this index on.
    const size_t firstCopy = state.objects.size();
    std::vector<DWORD> topLevel;
    if (ScrapCopyRange(pageId, startBlockId, startOffset, endBlockId, endOffset, &topLevel) < 0)
        return SCRAP_CANNOT_OPEN;
    // The page lists every copy in the order its writing completed, but for the streams and
    // windows that only other objects show.
    std::vector<DWORD> contents;
    for (size_t i = firstCopy; i < state.objects.size(); ++i) {
        const WORD type = state.objects[i].type;
        if (type != KVF_TYPE_IMAGE_STREAM && type != KVF_TYPE_SOUND_DATA && type != KVF_TYPE_FONT &&
            type != KVF_TYPE_WINDOW)
            contents.push_back(state.objects[i].id);
    }
    // Made after the copies have been collected, so its two objects are added to the contents by
    // hand, behind them.
    LabelIds labelIds;
    if (!MakeLabel(label, &labelIds))
        return SCRAP_WRITE_FAILED;
    contents.push_back(labelIds.text);
    contents.push_back(labelIds.block);
    CScrapBytes links;
    // Only the top-level copies are linked from the page; the other copies are listed in its
    // contents but get no link in its stream.
    for (DWORD id : topLevel)
        links.Tag(KVF_TAG_LINK).U32(id);
    links.Tag(KVF_TAG_LINK).U32(labelIds.block);
    if (int rewritten = RewriteReceivingPage(contents, links); rewritten < 0)
        return rewritten;
    // The contents entry points at the first top-level copy, or at the label's block when the
    // range produced none, so it always names an object linked from the page.
    return RewriteToc(topLevel.empty() ? labelIds.block : topLevel.front(), label);
}
