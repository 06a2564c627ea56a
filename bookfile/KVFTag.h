// Tags of book objects and decoded streams: the decoded tag record, the table of the 256 codes
// KVF_TAG_OBJECT_BEGIN-KVF_TAG_UNDEFINED with their parameter sizes, the readers of variable parameters and their records.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

#include <array>
#include <type_traits>

class CKVFReadBuffer;
struct tagKVFTag;

// Reads the variable parameter that follows a tag code. tag->value says how: KVF_PARAM_ALLOCATE
// decodes into a new record owned by the tag, null reads past the parameter. Fills value and size.
typedef BOOL (*KVFTagReader)(CKVFReadBuffer* source, tagKVFTag* tag);

// The reader marker of a tag whose value points to parameter bytes the tag allocated.
inline const KVFTagReader KVF_TAG_OWNED_BYTES = reinterpret_cast<KVFTagReader>(static_cast<intptr_t>(-1));

// Parameter buffer argument of the tag readers: allocate parameters (null skips them).
inline void* const KVF_PARAM_ALLOCATE = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

// A tag that owns its parameter frees it when destroyed or assigned over; it moves and is never
// copied, so one buffer has one owner.
struct tagKVFTag {
    constexpr tagKVFTag() = default;
    constexpr tagKVFTag(WORD code_, int32_t size_, uintptr_t value_, KVFTagReader reader_)
        : code(code_),
          size(size_),
          value(value_),
          reader(reader_)
    {}
    tagKVFTag(const tagKVFTag&) = delete;
    tagKVFTag& operator=(const tagKVFTag&) = delete;
    constexpr tagKVFTag(tagKVFTag&& other) noexcept
        : code(other.code),
          size(other.size),
          value(other.value),
          reader(other.reader)
    {
        other.value = 0;
    }
    constexpr tagKVFTag& operator=(tagKVFTag&& other) noexcept
    {
        if (this != &other) {
            Release();
            code = other.code;
            size = other.size;
            value = other.value;
            reader = other.reader;
            other.value = 0;
        }
        return *this;
    }
    constexpr ~tagKVFTag() { Release(); }

    WORD code = 0;
    // Parameter size in bytes; -1 for a character unit of a decoded stream.
    int32_t size = 0;
    // The parameter itself when it has 1 to 4 bytes; otherwise a pointer to the parameter bytes or
    // to the decoded record (null when skipped).
    uintptr_t value = 0;
    // The table's custom reader, KVF_TAG_OWNED_BYTES, or null.
    KVFTagReader reader = nullptr;

    DWORD GetValue() const { return static_cast<DWORD>(value); }
    void* GetParam() const { return reinterpret_cast<void*>(value); }
    BOOL OwnsParameter() const { return size != 0 && value != 0 && reader != nullptr; }
    // Hands an owned parameter over to the caller: the tag no longer frees it.
    void* TakeParam()
    {
        void* param = GetParam();
        value = 0;
        return param;
    }
    // Frees a parameter the tag still owns.
    void FreeParameter();

private:
    // The tag table is built at compile time, where no tag owns a parameter.
    constexpr void Release()
    {
        if (!std::is_constant_evaluated())
            FreeParameter();
    }
};

// The number of codes the table defines.
constexpr int KVF_TAG_DEFINED_COUNT = 167;

// Indexed by the low byte of the code.
extern const std::array<tagKVFTag, 256> KVFTagTable;

// Frees a parameter taken over from a tag (bytes or a decoded record).
void KVFFreeParameter(void* param);
// A copy of size bytes of a parameter, freed with KVFFreeParameter; null when memory runs out.
void* KVFCopyParameter(const void* param, size_t size);

// Reads the next tag from source. A unit whose high byte is not 0xF5 gives a character unit
// (size -1) when characters is true, else a record holding only the code.
BOOL KVFReadTag(CKVFReadBuffer* source, tagKVFTag* out, void* paramBuffer, bool characters);

// Decoded records of the variable parameters. Texts are UTF-16 with a U+0000 terminator written
// at byte offset (length rounded down to even) behind their start.

// KVF_TAG_CONTAINED_OBJECTS, KVF_TAG_PAGE_LIST: n object ids (room for one zero id when n is 0).
struct KVFObjectIdList {
    WORD count;
    WORD reserved;
    DWORD* Ids() { return reinterpret_cast<DWORD*>(this + 1); }
    const DWORD* Ids() const { return reinterpret_cast<const DWORD*>(this + 1); }
};

// KVF_TAG_FONT_FACENAME, KVF_TAG_OBJECT_NAME, KVF_TAG_FONT_FACE, KVF_TAG_INFO_TEXT, KVF_TAG_FONT_SECOND_TEXT.
struct KVFCountedText {
    WORD length;
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

// KVF_TAG_LOCATION (code KVF_TAG_LOCATION, object id 0) and KVF_TAG_LOCATION_WITH_OBJECT (code KVF_TAG_LOCATION_WITH_OBJECT with the object id).
struct KVFLocationRecord {
    WORD code;
    WORD kind;
    DWORD objectId;
    WORD length;
    WORD reserved;
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

// KVF_TAG_COMMAND_LINK.
struct KVFTwoTextsRecord {
    WORD word;
    WORD length1;
    WORD length2;
    const char16_t* text1;
    const char16_t* text2;
};

// KVF_TAG_EMP_DOTS_CODE.
struct KVFEmphasisDotRecord {
    DWORD value;
    WORD value2;
    WORD length;
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

// KVF_TAG_GAIJI_BEGIN.
struct KVFGaijiRecord {
    DWORD value;
    WORD value2;
    WORD length1;
    WORD length2;
    const char16_t* text1;
    const char16_t* text2;
};

// KVF_TAG_ALTERNATIVE_TEXT.
struct KVFMarkedTextsRecord {
    WORD length1;
    WORD length2;
    const char16_t* text1;
    const char16_t* text2;
};

// KVF_TAG_PLOT.
struct KVFPlotRecord {
    WORD a;
    WORD b;
    DWORD c;
    WORD d;
    WORD length;
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

// The custom readers of the table.
BOOL KVFReadObjectIdList(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadCountedText(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadLocation(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadLocationWithObject(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadTwoTexts(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadEmphasisDot(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadGaiji(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadMarkedTexts(CKVFReadBuffer* source, tagKVFTag* tag);
BOOL KVFReadPlot(CKVFReadBuffer* source, tagKVFTag* tag);
