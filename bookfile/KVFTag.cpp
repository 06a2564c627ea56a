// The tag table, the tag reader and the readers of variable parameters.
#include "bookfile/KVFTag.h"

#include "bookfile/KVFReadBuffer.h"
#include "platform/ByteOrder.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the bytes of a tag into a tagKVFTag. The list of code ranges is expanded at compile time
// into a table indexed by the low byte of the code; KVFReadTag looks a code up there and either
// reads a fixed-size parameter itself or calls the entry's custom reader. The custom readers share
// one scheme: BeginCustomRead says whether to decode or skip, the fields are consumed in stream
// order, and Finish hands one allocated record to the tag. Skipping consumes the same bytes but
// builds no record.
struct CodeRange {
    WORD first;
    WORD last;
    int32_t size;
    KVFTagReader reader;
};

// Size 0 with a null reader means no parameter, while size 0 with a reader means a length known
// only from the data. A code listed twice would take the later row.
constexpr CodeRange kDefinedCodes[] = {
    // No parameter.
    {0xF501, 0xF501, 0, nullptr},
    {0xF505, 0xF506, 0, nullptr},
    {0xF54D, 0xF54D, 0, nullptr},
    {0xF562, 0xF56B, 0, nullptr},
    {0xF56E, 0xF56E, 0, nullptr},
    {0xF571, 0xF572, 0, nullptr},
    {0xF581, 0xF582, 0, nullptr},
    {0xF5A2, 0xF5A2, 0, nullptr},
    {0xF5A6, 0xF5A6, 0, nullptr},
    {0xF5A8, 0xF5AE, 0, nullptr},
    {0xF5B1, 0xF5BE, 0, nullptr},
    {0xF5C1, 0xF5C2, 0, nullptr},
    {0xF5C4, 0xF5C4, 0, nullptr},
    {0xF5C7, 0xF5C7, 0, nullptr},
    {0xF5C9, 0xF5C9, 0, nullptr},
    {0xF5D2, 0xF5D2, 0, nullptr},
    {0xF5D6, 0xF5D6, 0, nullptr},
    // 2 bytes.
    {0xF50E, 0xF50E, 2, nullptr},
    {0xF511, 0xF515, 2, nullptr},
    {0xF519, 0xF51E, 2, nullptr},
    {0xF521, 0xF528, 2, nullptr},
    {0xF52A, 0xF52C, 2, nullptr},
    {0xF52E, 0xF52E, 2, nullptr},
    {0xF531, 0xF533, 2, nullptr},
    {0xF535, 0xF536, 2, nullptr},
    {0xF538, 0xF53A, 2, nullptr},
    {0xF53C, 0xF53E, 2, nullptr},
    {0xF541, 0xF542, 2, nullptr},
    {0xF546, 0xF548, 2, nullptr},
    {0xF551, 0xF552, 2, nullptr},
    {0xF554, 0xF554, 2, nullptr},
    {0xF557, 0xF558, 2, nullptr},
    {0xF55E, 0xF55E, 2, nullptr},
    {0xF561, 0xF561, 2, nullptr},
    {0xF575, 0xF577, 2, nullptr},
    {0xF579, 0xF57A, 2, nullptr},
    {0xF5C3, 0xF5C3, 2, nullptr},
    {0xF5C5, 0xF5C6, 2, nullptr},
    {0xF5C8, 0xF5C8, 2, nullptr},
    {0xF5CA, 0xF5CA, 2, nullptr},
    {0xF5CC, 0xF5CC, 2, nullptr},
    {0xF5D4, 0xF5D4, 2, nullptr},
    {0xF5DA, 0xF5DD, 2, nullptr},
    {0xF5F1, 0xF5F1, 2, nullptr},
    {0xF5F4, 0xF5F4, 2, nullptr},
    // 4 bytes.
    {0xF502, 0xF504, 4, nullptr},
    {0xF507, 0xF50A, 4, nullptr},
    {0xF517, 0xF518, 4, nullptr},
    {0xF52D, 0xF52D, 4, nullptr},
    {0xF534, 0xF534, 4, nullptr},
    {0xF537, 0xF537, 4, nullptr},
    {0xF544, 0xF545, 4, nullptr},
    {0xF54B, 0xF54C, 4, nullptr},
    {0xF553, 0xF553, 4, nullptr},
    {0xF55B, 0xF55B, 4, nullptr},
    {0xF57B, 0xF57C, 4, nullptr},
    {0xF5A1, 0xF5A1, 4, nullptr},
    {0xF5A7, 0xF5A7, 4, nullptr},
    {0xF5D8, 0xF5D8, 4, nullptr},
    {0xF5F2, 0xF5F3, 4, nullptr},
    {0xF5F5, 0xF5F8, 4, nullptr},
    // Fixed sizes above 4 bytes.
    {0xF500, 0xF500, 6, nullptr},
    {0xF529, 0xF529, 6, nullptr},
    {0xF5F9, 0xF5F9, 6, nullptr},
    {0xF549, 0xF54A, 8, nullptr},
    {0xF56C, 0xF56C, 8, nullptr},
    {0xF5D9, 0xF5D9, 8, nullptr},
    {0xF573, 0xF573, 10, nullptr},
    {0xF54E, 0xF54E, 12, nullptr},
    {0xF5D7, 0xF5D7, 14, nullptr},
    // Variable parameters.
    {0xF50B, 0xF50B, 0, KVFReadObjectIdList},
    {0xF55C, 0xF55C, 0, KVFReadObjectIdList},
    {0xF516, 0xF516, 0, KVFReadCountedText},
    {0xF555, 0xF555, 0, KVFReadCountedText},
    {0xF559, 0xF55A, 0, KVFReadCountedText},
    {0xF55D, 0xF55D, 0, KVFReadCountedText},
    {0xF50D, 0xF50D, 0, KVFReadLocation},
    {0xF556, 0xF556, 0, KVFReadLocationWithObject},
    {0xF56D, 0xF56D, 0, KVFReadTwoTexts},
    {0xF578, 0xF578, 0, KVFReadEmphasisDot},
    {0xF5A5, 0xF5A5, 0, KVFReadGaiji},
    {0xF5CB, 0xF5CB, 0, KVFReadMarkedTexts},
    {0xF5D1, 0xF5D1, 0, KVFReadPlot},
};

// Every entry starts as undefined, and the ranges then fill in their own codes, so gaps between
// ranges need no rows.
constexpr std::array<tagKVFTag, 256> BuildTagTable()
{
    std::array<tagKVFTag, 256> table{};
    for (tagKVFTag& entry : table) {
        entry.code = KVF_TAG_UNDEFINED;
        entry.size = -1;
    }
    for (const CodeRange& range : kDefinedCodes) {
        // Both ends are included: 0xF505 to 0xF506 fills entries 5 and 6.
        for (unsigned code = range.first; code <= range.last; ++code) {
            tagKVFTag& entry = table[code & 0xFF];
            entry.code = static_cast<WORD>(code);
            entry.size = range.size;
            entry.reader = range.reader;
        }
    }
    return table;
}

// Little-endian, so the bytes 0B F5 give 0xF50B. On failure *out keeps its old value.
BOOL ReadU16(CKVFReadBuffer* source, WORD* out)
{
    BYTE b[2];
    if (!source->Read(b, 2))
        return FALSE;
    *out = LoadLE16(b);
    return TRUE;
}

BOOL ReadU32(CKVFReadBuffer* source, DWORD* out)
{
    BYTE b[4];
    if (!source->Read(b, 4))
        return FALSE;
    *out = LoadLE32(b);
    return TRUE;
}

// Consumes the two bytes even when they do not match; the callers then fail the whole parameter.
BOOL ReadMarker(CKVFReadBuffer* source, WORD expected)
{
    WORD marker = 0;
    return ReadU16(source, &marker) && marker == expected;
}

// A length-prefixed text of a parameter; decoded into bytes of its own, or only read past.
struct Text {
    // Counts bytes, not characters, and may be odd.
    WORD length = 0;
    BYTE* bytes = nullptr;

    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Frees the temporary bytes on every return of a reader, including the early ones; records
    // hold their own copy.
    ~Text() { std::free(bytes); }

    // Without decode, bytes stays null and only length is known, so PlaceAt may be called only
    // after a decoding read.
    BOOL Read(CKVFReadBuffer* source, bool decode)
    {
        if (!ReadU16(source, &length))
            return FALSE;
        if (!decode)
            return source->Read(nullptr, length);
        bytes = static_cast<BYTE*>(std::malloc(length ? length : 1));
        return bytes && source->Read(bytes, length);
    }

    // Bytes the text takes in a record, its terminator included.
    size_t Room() const { return (length & ~1u) + 2; }

    // The terminator goes to an even offset: lengths 4 and 5 both put it at bytes 4 and 5, so an
    // odd last byte is overwritten. Room gives 6 for both, which also covers the copy of 5 bytes.
    const char16_t* PlaceAt(BYTE* dst) const
    {
        std::memcpy(dst, bytes, length);
        dst[length & ~1u] = 0;
        dst[(length & ~1u) + 1] = 0;
        return reinterpret_cast<const char16_t*>(dst);
    }
};

// A zeroed record of the header type followed by room bytes; null when memory runs out.
template <typename Record>
Record* AllocRecord(size_t room)
{
    // Header and texts share one block, so a single free releases a record. Zeroing also sets the
    // fields that no reader fills, such as reserved.
    return static_cast<Record*>(std::calloc(1, sizeof(Record) + room));
}

// With sizeof the record as headerSize, this is the address that the records' Text() and Ids()
// compute as this + 1.
BYTE* Tail(void* record, size_t headerSize) { return static_cast<BYTE*>(record) + headerSize; }

// Starts a custom read: whether to decode, with the tag's value cleared.
bool BeginCustomRead(tagKVFTag* tag)
{
    bool decode = tag->value != 0;
    // Cleared at once, so that a read that fails or skips does not leave the marker value behind
    // to be freed as a pointer.
    tag->value = 0;
    return decode;
}

// Takes the null of a failed allocation, so callers need no check of their own. The tag owns the
// record from here on, since its size and reader are already set.
BOOL Finish(tagKVFTag* tag, void* record)
{
    if (!record)
        return FALSE;
    tag->value = reinterpret_cast<uintptr_t>(record);
    return TRUE;
}

} // namespace

// Initialized at compile time, so it is ready even for code that runs while other static objects
// are being constructed.
constinit const std::array<tagKVFTag, 256> KVFTagTable = BuildTagTable();

void tagKVFTag::FreeParameter()
{
    // Parameters of 1 to 4 bytes have a null reader, so their number is not mistaken for a
    // pointer. Clearing the value leaves a second call, such as the destructor's, nothing to free.
    if (OwnsParameter()) {
        std::free(GetParam());
        value = 0;
    }
}

void KVFFreeParameter(void* param) { std::free(param); }

void* KVFCopyParameter(const void* param, size_t size)
{
    // A size of 0 still gives a non-null block, so null means only that memory ran out.
    void* copy = std::malloc(size ? size : 1);
    if (copy && size)
        std::memcpy(copy, param, size);
    return copy;
}

// Consumes one 16-bit unit and, for a tag code, its parameter. Resetting *out first frees a
// parameter it still owned from an earlier read, so one tag can be reused in a loop.
BOOL KVFReadTag(CKVFReadBuffer* source, tagKVFTag* out, void* paramBuffer, bool characters)
{
    WORD unit = 0;
    if (!ReadU16(source, &unit))
        return FALSE;
    *out = tagKVFTag{};
    out->code = unit;
    if (!KVFIsTagCode(unit)) {
        if (characters)
            out->size = -1;
        return TRUE;
    }
    const tagKVFTag& entry = KVFTagTable[unit & 0xFF];
    // A mismatch means a gap in the ranges. The parameter size is then unknown, so the next tag
    // could not be found and the read fails.
    if (entry.code != unit)
        return FALSE;
    out->size = entry.size;
    out->reader = entry.reader;

    if (out->size == 0) {
        if (!out->reader)
            return TRUE;
        // The custom reader learns from this value whether to decode, and replaces it with its
        // record or with 0.
        out->value = reinterpret_cast<uintptr_t>(paramBuffer);
        return out->reader(source, out);
    }
    if (out->size <= 4) {
        // Zeroed because a 2-byte parameter fills only half of it: the bytes 34 12 load as 0x1234.
        BYTE b[4] = {};
        if (!source->Read(b, static_cast<DWORD>(out->size)))
            return FALSE;
        out->value = LoadLE32(b);
        return TRUE;
    }
    // The skipped parameter keeps its size, but its value stays 0, so the tag owns nothing despite
    // the marker reader.
    if (!paramBuffer) {
        if (!source->Read(nullptr, static_cast<DWORD>(out->size)))
            return FALSE;
        out->reader = KVF_TAG_OWNED_BYTES;
        return TRUE;
    }
    // paramBuffer is only tested for null; the bytes go into a new block.
    void* bytes = std::malloc(static_cast<size_t>(out->size));
    if (!bytes || !source->Read(bytes, static_cast<DWORD>(out->size))) {
        std::free(bytes);
        return FALSE;
    }
    out->value = reinterpret_cast<uintptr_t>(bytes);
    out->reader = KVF_TAG_OWNED_BYTES;
    return TRUE;
}

BOOL KVFReadObjectIdList(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    WORD count = 0;
    if (!ReadU16(source, &count))
        return FALSE;
    // The count word plus four bytes per id: 3 ids give 14.
    tag->size = 2 + 4 * count;
    if (!decode)
        return source->Read(nullptr, 4u * count);
    // An empty list still gets room for one id, which calloc leaves zero.
    auto* list = AllocRecord<KVFObjectIdList>(4u * (count ? count : 1));
    if (!list)
        return FALSE;
    list->count = count;
    for (WORD i = 0; i < count; ++i) {
        if (!ReadU32(source, &list->Ids()[i])) {
            // The tag does not own the list until Finish, so it has to be freed here.
            std::free(list);
            return FALSE;
        }
    }
    return Finish(tag, list);
}

BOOL KVFReadCountedText(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    Text text;
    if (!text.Read(source, decode))
        return FALSE;
    // The length word is counted as well: a text of 6 bytes gives 8.
    tag->size = text.length + 2;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFCountedText>(text.Room());
    if (record) {
        record->length = text.length;
        text.PlaceAt(Tail(record, sizeof(KVFCountedText)));
    }
    return Finish(tag, record);
}

namespace {

// Serves both location tags, which differ only in the object id after the text; without it the id
// stays 0.
BOOL ReadLocationRecord(CKVFReadBuffer* source, tagKVFTag* tag, bool withObject)
{
    bool decode = BeginCustomRead(tag);
    WORD kind = 0;
    DWORD objectId = 0;
    Text text;
    if (!ReadU16(source, &kind) || !text.Read(source, decode))
        return FALSE;
    if (withObject && !ReadU32(source, &objectId))
        return FALSE;
    // Kind and length word take 4 bytes and the object id 4 more: a text of 10 bytes gives 14, or
    // 18 with the id.
    tag->size = text.length + (withObject ? 8 : 4);
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFLocationRecord>(text.Room());
    if (record) {
        // Both tags share this record type, so the code tells a holder of the bare record which
        // one it came from.
        record->code = withObject ? KVF_TAG_LOCATION_WITH_OBJECT : KVF_TAG_LOCATION;
        record->kind = kind;
        record->objectId = objectId;
        record->length = text.length;
        text.PlaceAt(Tail(record, sizeof(KVFLocationRecord)));
    }
    return Finish(tag, record);
}

} // namespace

BOOL KVFReadLocation(CKVFReadBuffer* source, tagKVFTag* tag) { return ReadLocationRecord(source, tag, false); }

BOOL KVFReadLocationWithObject(CKVFReadBuffer* source, tagKVFTag* tag) { return ReadLocationRecord(source, tag, true); }

BOOL KVFReadTwoTexts(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    WORD word = 0;
    Text text1, text2;
    // The || chain reads in stream order and stops at the first failure, so its operands must not
    // be reordered.
    if (!ReadU16(source, &word) || !text1.Read(source, decode) || !text2.Read(source, decode))
        return FALSE;
    // The 6 bytes are the leading word and the two length words.
    tag->size = text1.length + text2.length + 6;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFTwoTextsRecord>(text1.Room() + text2.Room());
    if (record) {
        record->word = word;
        record->length1 = text1.length;
        record->length2 = text2.length;
        // text1 and text2 point into this same record: a byte copy of it would still point into
        // the original, and freeing the record ends both.
        record->text1 = text1.PlaceAt(Tail(record, sizeof(KVFTwoTextsRecord)));
        // The second text starts after the first one's room: with lengths 5 and 4 it lies 6 bytes
        // into the tail. Room is even, which keeps the UTF-16 text aligned.
        record->text2 = text2.PlaceAt(Tail(record, sizeof(KVFTwoTextsRecord) + text1.Room()));
    }
    return Finish(tag, record);
}

BOOL KVFReadEmphasisDot(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    DWORD value = 0;
    WORD value2 = 0;
    Text text;
    // The face name tag code stands between the first value and the text, and value2 comes after
    // the text, so it can be reached only once the text has been passed.
    if (!ReadU32(source, &value) || !ReadMarker(source, KVF_TAG_FONT_FACENAME) || !text.Read(source, decode) ||
        !ReadU16(source, &value2))
        return FALSE;
    tag->size = text.length + 8;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFEmphasisDotRecord>(text.Room());
    if (record) {
        record->value = value;
        record->value2 = value2;
        record->length = text.length;
        text.PlaceAt(Tail(record, sizeof(KVFEmphasisDotRecord)));
    }
    return Finish(tag, record);
}

BOOL KVFReadGaiji(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    DWORD value = 0;
    WORD value2 = 0;
    Text text1, text2;
    // Here value2 lies between the two texts, so the first text has to be consumed before it.
    if (!ReadU32(source, &value) || !ReadMarker(source, KVF_TAG_FONT_FACENAME) || !text1.Read(source, decode) ||
        !ReadU16(source, &value2) || !text2.Read(source, decode))
        return FALSE;
    // The 12 bytes are value (4), marker, value2 and two length words (2 each): texts of 4 and 6
    // bytes give 22.
    tag->size = text1.length + text2.length + 12;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFGaijiRecord>(text1.Room() + text2.Room());
    if (record) {
        record->value = value;
        record->value2 = value2;
        record->length1 = text1.length;
        record->length2 = text2.length;
        record->text1 = text1.PlaceAt(Tail(record, sizeof(KVFGaijiRecord)));
        record->text2 = text2.PlaceAt(Tail(record, sizeof(KVFGaijiRecord) + text1.Room()));
    }
    return Finish(tag, record);
}

BOOL KVFReadMarkedTexts(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    Text text1, text2;
    // The object name tag code separates the texts; it is checked but not kept in the record.
    if (!text1.Read(source, decode) || !ReadMarker(source, KVF_TAG_OBJECT_NAME) || !text2.Read(source, decode))
        return FALSE;
    // The 6 bytes are the two length words and the marker: texts of 8 and 2 bytes give 16.
    tag->size = text1.length + text2.length + 6;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFMarkedTextsRecord>(text1.Room() + text2.Room());
    if (record) {
        record->length1 = text1.length;
        record->length2 = text2.length;
        record->text1 = text1.PlaceAt(Tail(record, sizeof(KVFMarkedTextsRecord)));
        record->text2 = text2.PlaceAt(Tail(record, sizeof(KVFMarkedTextsRecord) + text1.Room()));
    }
    return Finish(tag, record);
}

BOOL KVFReadPlot(CKVFReadBuffer* source, tagKVFTag* tag)
{
    bool decode = BeginCustomRead(tag);
    WORD a = 0, b = 0, d = 0;
    DWORD c = 0;
    Text text;
    // Only c is 4 bytes wide; the other three numbers take 2 each and the text comes last.
    if (!ReadU16(source, &a) || !ReadU16(source, &b) || !ReadU32(source, &c) || !ReadU16(source, &d) ||
        !text.Read(source, decode))
        return FALSE;
    // The four numbers take 10 bytes and the length word 2, so a text of 20 bytes gives 32.
    tag->size = text.length + 12;
    if (!decode)
        return TRUE;
    auto* record = AllocRecord<KVFPlotRecord>(text.Room());
    if (record) {
        record->a = a;
        record->b = b;
        record->c = c;
        record->d = d;
        record->length = text.length;
        text.PlaceAt(Tail(record, sizeof(KVFPlotRecord)));
    }
    return Finish(tag, record);
}
