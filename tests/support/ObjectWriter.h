// Composes the bytes of book objects for test books: tag sequences with their parameters, decoded
// stream contents (characters and tags), and streams in every encoding (plain, compressed,
// scrambled, both). The bytes go to the book builder as the objects of a book.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"
#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>

typedef std::vector<BYTE> Bytes;

// The additive constant of the stream key derivation.
constexpr BYTE kStreamKeyConstant = 0x47;

// The key byte of a scrambled stream of storedLength bytes in a book of the given key base (not 0).
BYTE StreamKey(DWORD storedLength, BYTE keyBase);

// The stored bytes of a stream: with flag 0x100 a u32 size prefix and the zlib stream, then with
// flag 0x200 XORed with the key byte (only the first 1024 bytes for object types 17, 23 and 25).
// compressionLevel goes to zlib (0 stores, which makes the stored bytes longer than the content).
Bytes EncodeStream(const Bytes& content, WORD flags, BYTE keyBase, WORD objectType, int compressionLevel = 6);

// Bytes of a sequence of tags and characters; every parameter in the layout the format gives it.
// Self is the writer class, so that calls chain on it.
template <typename Self>
class TagWriterBase {
public:
    // A tag whose fixed parameter (0 to 4 bytes) is value, written in the width the tag table gives.
    Self& Tag(WORD code, DWORD value = 0);
    // A tag with a fixed parameter of more than 4 bytes.
    Self& Tag(WORD code, const Bytes& parameter);
    // UTF-16 characters of a decoded stream.
    Self& Chars(const std::u16string& text);
    Self& IdList(WORD code, const std::vector<DWORD>& ids);
    Self& CountedText(WORD code, const std::u16string& text);
    // A counted text of byteLength bytes (possibly odd) taken from text.
    Self& CountedTextBytes(WORD code, const Bytes& text);
    Self& Location(WORD kind, const std::u16string& text);
    Self& LocationWithObject(WORD kind, const std::u16string& text, DWORD objectId);
    Self& TwoTexts(WORD word, const std::u16string& text1, const std::u16string& text2);
    Self& EmphasisDot(DWORD value, const std::u16string& text, WORD value2, WORD marker = KVF_TAG_FONT_FACENAME);
    Self& Gaiji(DWORD value, const std::u16string& text1, WORD value2, const std::u16string& text2);
    Self& MarkedTexts(const std::u16string& text1, const std::u16string& text2, WORD marker = KVF_TAG_OBJECT_NAME);
    Self& Plot(WORD a, WORD b, DWORD c, WORD d, const std::u16string& text);
    Self& U16(WORD value);
    Self& U32(DWORD value);
    Self& Raw(const Bytes& bytes);

    const Bytes& bytes() const { return m_bytes; }

protected:
    void Text(const std::u16string& text);
    Self& self() { return static_cast<Self&>(*this); }
    Bytes m_bytes;
};

class TagWriter : public TagWriterBase<TagWriter> {};

// One object: tag KVF_TAG_OBJECT_BEGIN {id, type} first, End() appends KVF_TAG_OBJECT_END.
class ObjectWriter : public TagWriterBase<ObjectWriter> {
public:
    ObjectWriter(DWORD id, WORD type);

    // The stream tags KVF_TAG_STREAM_FLAGS flags, KVF_TAG_STORED_LENGTH stored length, KVF_TAG_STREAM_BEGIN, the stored bytes and KVF_TAG_STREAM_END.
    ObjectWriter& Stream(const Bytes& content, WORD flags = 0, BYTE keyBase = 0, int compressionLevel = 6);
    // The same with stored bytes given as they are.
    ObjectWriter& StoredStream(const Bytes& stored, WORD flags);
    Bytes End();

    DWORD id() const { return m_id; }
    WORD type() const { return m_type; }

private:
    DWORD m_id;
    WORD m_type;
};

// Decoded streams of the navigation objects.
struct PagePosition {
    DWORD pageId;
    WORD screens;
};
struct SubPageStart {
    DWORD objectId;
    DWORD innerObjectId;
    DWORD charOffset;
    Bytes extra;
};
struct TocEntry {
    DWORD pageId;
    DWORD objectId;
    std::u16string title;
};
// Content type 0x81: u32 n, then {u32 page id, u16 screens} per page.
Bytes PagePositionTable(const std::vector<PagePosition>& pages);
// Content type 0x82: u32 count (default: the number of entries), then {u32 object id, u32 inner
// id, u32 character offset, u32 0, u32 k, k further bytes} per screen.
Bytes SubPageStartTable(const std::vector<SubPageStart>& entries, std::optional<DWORD> count = std::nullopt);
// The table-of-contents stream: u32 count, count u32 words, then the entries.
Bytes TocStream(const std::vector<TocEntry>& entries);

// UTF-16LE code units of stream contents, no terminator.
Bytes Utf16Bytes(const std::u16string& text);
