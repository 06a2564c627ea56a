// Book object composition for test books.
#include "tests/support/ObjectWriter.h"

#include "bookfile/KVFTag.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

Bytes Utf16Bytes(const std::u16string& text)
{
    Bytes out;
    for (char16_t unit : text)
        AppendLE16(out, unit);
    return out;
}

// The key depends on the length as stored, so after any compression and with the size prefix
// counted. For 1000 stored bytes and key base 7: 1000 % 7 = 6, plus 0x47 gives 0x4D.
BYTE StreamKey(DWORD storedLength, BYTE keyBase)
{
    // A book without a key base cannot hold a scrambled stream.
    if (keyBase == 0)
        throw std::logic_error("a scrambled stream needs a key base");
    return static_cast<BYTE>((storedLength % keyBase + kStreamKeyConstant) % 256);
}

// Compression comes first and scrambling second, because the key is derived from the final stored
// length. The XOR therefore also covers the four-byte size prefix of a compressed stream. With
// neither flag the content is returned unchanged, and keyBase is not looked at.
Bytes EncodeStream(const Bytes& content, WORD flags, BYTE keyBase, WORD objectType, int compressionLevel)
{
    Bytes stored;
    if (flags & 0x100) {
        // compressBound gives the worst-case size, so the buffer is large enough even for content
        // that does not shrink. compress2 takes bound as the capacity and replaces it with the
        // length really written, which the resize below relies on.
        uLongf bound = compressBound(static_cast<uLong>(content.size()));
        Bytes packed(bound);
        if (compress2(packed.data(), &bound, content.data(), static_cast<uLong>(content.size()), compressionLevel) !=
            Z_OK)
            throw std::runtime_error("zlib compression failed");
        packed.resize(bound);
        AppendLE32(stored, static_cast<DWORD>(content.size()));
        stored.insert(stored.end(), packed.begin(), packed.end());
    } else {
        stored = content;
    }
    if (flags & 0x200) {
        BYTE key = StreamKey(static_cast<DWORD>(stored.size()), keyBase);
        size_t limit = stored.size();
        // Only the scrambled range shrinks, not the key's input: for 5000 stored bytes, bytes 0 to
        // 1023 are XORed with a key computed from 5000.
        if (KVFScramblesHeadOnly(objectType))
            limit = std::min<size_t>(limit, 1024);
        for (size_t i = 0; i < limit; ++i)
            stored[i] ^= key;
    }
    return stored;
}

template <typename Self>
Self& TagWriterBase<Self>::Tag(WORD code, DWORD value)
{
    // The low byte of the code picks the table row. Comparing the row's full code then rejects a
    // code that merely shares its low byte with a known tag.
    int32_t size = KVFTagTable[code & 0xFF].size;
    if (KVFTagTable[code & 0xFF].code != code || size < 0 || size > 4)
        throw std::logic_error("not a tag with a parameter of at most 4 bytes");
    AppendLE16(m_bytes, code);
    // Writes the low bytes first and drops what does not fit: value 0x12345 in a two-byte
    // parameter becomes 45 23. For size 0 only the code is written and value is ignored.
    for (int i = 0; i < size; ++i)
        m_bytes.push_back(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::Tag(WORD code, const Bytes& parameter)
{
    // The size must match the table exactly, so a parameter composed by hand with a missing or
    // extra field throws instead of shifting the tags after it.
    if (KVFTagTable[code & 0xFF].code != code ||
        KVFTagTable[code & 0xFF].size != static_cast<int32_t>(parameter.size()))
        throw std::logic_error("parameter size differs from the tag table");
    AppendLE16(m_bytes, code);
    return Raw(parameter);
}

template <typename Self>
Self& TagWriterBase<Self>::Chars(const std::u16string& text)
{
    for (char16_t unit : text)
        AppendLE16(m_bytes, unit);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::IdList(WORD code, const std::vector<DWORD>& ids)
{
    AppendLE16(m_bytes, code);
    // The count field has 16 bits, so a list may hold at most 65535 ids.
    AppendLE16(m_bytes, static_cast<WORD>(ids.size()));
    for (DWORD id : ids)
        AppendLE32(m_bytes, id);
    return self();
}

template <typename Self>
void TagWriterBase<Self>::Text(const std::u16string& text)
{
    // The prefix counts bytes, not characters: "ab" writes 4 and then four bytes. Its 16 bits
    // limit a text to 32767 UTF-16 units.
    AppendLE16(m_bytes, static_cast<WORD>(text.size() * 2));
    Chars(text);
}

template <typename Self>
Self& TagWriterBase<Self>::CountedText(WORD code, const std::u16string& text)
{
    AppendLE16(m_bytes, code);
    Text(text);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::CountedTextBytes(WORD code, const Bytes& text)
{
    AppendLE16(m_bytes, code);
    AppendLE16(m_bytes, static_cast<WORD>(text.size()));
    return Raw(text);
}

template <typename Self>
Self& TagWriterBase<Self>::Location(WORD kind, const std::u16string& text)
{
    AppendLE16(m_bytes, KVF_TAG_LOCATION);
    AppendLE16(m_bytes, kind);
    Text(text);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::LocationWithObject(WORD kind, const std::u16string& text, DWORD objectId)
{
    AppendLE16(m_bytes, KVF_TAG_LOCATION_WITH_OBJECT);
    AppendLE16(m_bytes, kind);
    Text(text);
    AppendLE32(m_bytes, objectId);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::TwoTexts(WORD word, const std::u16string& text1, const std::u16string& text2)
{
    // The tag code is fixed here; word is the first field of the parameter, not a code.
    AppendLE16(m_bytes, KVF_TAG_COMMAND_LINK);
    AppendLE16(m_bytes, word);
    Text(text1);
    Text(text2);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::EmphasisDot(DWORD value, const std::u16string& text, WORD value2, WORD marker)
{
    AppendLE16(m_bytes, KVF_TAG_EMP_DOTS_CODE);
    AppendLE32(m_bytes, value);
    // The marker is written as a bare code between the fixed fields and the counted text, without
    // the table check that Tag makes, so a caller can pass a different one.
    AppendLE16(m_bytes, marker);
    Text(text);
    AppendLE16(m_bytes, value2);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::Gaiji(DWORD value, const std::u16string& text1, WORD value2, const std::u16string& text2)
{
    AppendLE16(m_bytes, KVF_TAG_GAIJI_BEGIN);
    AppendLE32(m_bytes, value);
    AppendLE16(m_bytes, KVF_TAG_FONT_FACENAME);
    Text(text1);
    AppendLE16(m_bytes, value2);
    Text(text2);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::MarkedTexts(const std::u16string& text1, const std::u16string& text2, WORD marker)
{
    AppendLE16(m_bytes, KVF_TAG_ALTERNATIVE_TEXT);
    Text(text1);
    AppendLE16(m_bytes, marker);
    Text(text2);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::Plot(WORD a, WORD b, DWORD c, WORD d, const std::u16string& text)
{
    AppendLE16(m_bytes, KVF_TAG_PLOT);
    AppendLE16(m_bytes, a);
    AppendLE16(m_bytes, b);
    AppendLE32(m_bytes, c);
    AppendLE16(m_bytes, d);
    Text(text);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::U16(WORD value)
{
    AppendLE16(m_bytes, value);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::U32(DWORD value)
{
    AppendLE32(m_bytes, value);
    return self();
}

template <typename Self>
Self& TagWriterBase<Self>::Raw(const Bytes& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return self();
}

// The member bodies are defined in this source file, so other files can link only against the
// instantiations listed here. A further writer class needs its own line.
template class TagWriterBase<TagWriter>;
template class TagWriterBase<ObjectWriter>;

ObjectWriter::ObjectWriter(DWORD id, WORD type) : m_id(id), m_type(type)
{
    // Written in the constructor so that id and type precede whatever is chained on later.
    AppendLE16(m_bytes, KVF_TAG_OBJECT_BEGIN);
    AppendLE32(m_bytes, id);
    AppendLE16(m_bytes, type);
}

ObjectWriter& ObjectWriter::Stream(const Bytes& content, WORD flags, BYTE keyBase, int compressionLevel)
{
    // m_type decides whether scrambling stops after the head, so the same content can be stored
    // differently in objects of different types.
    return StoredStream(EncodeStream(content, flags, keyBase, m_type, compressionLevel), flags);
}

ObjectWriter& ObjectWriter::StoredStream(const Bytes& stored, WORD flags)
{
    // The flags are recorded as given and not checked against the bytes, so a test can declare an
    // encoding that the stored bytes do not have.
    Tag(KVF_TAG_STREAM_FLAGS, flags);
    // This is the length after compression and scrambling. The stored bytes may hold any values,
    // including those of the end tag, so the length is what delimits them.
    Tag(KVF_TAG_STORED_LENGTH, static_cast<DWORD>(stored.size()));
    Tag(KVF_TAG_STREAM_BEGIN);
    Raw(stored);
    Tag(KVF_TAG_STREAM_END);
    return self();
}

Bytes ObjectWriter::End()
{
    // The end tag goes to a copy, so the writer stays open: more tags can be added and End called
    // again without a second end tag in between.
    Bytes out = m_bytes;
    AppendLE16(out, KVF_TAG_OBJECT_END);
    return out;
}

Bytes PagePositionTable(const std::vector<PagePosition>& pages)
{
    Bytes b;
    AppendLE32(b, static_cast<DWORD>(pages.size()));
    for (const PagePosition& page : pages) {
        AppendLE32(b, page.pageId);
        AppendLE16(b, page.screens);
    }
    return b;
}

Bytes SubPageStartTable(const std::vector<SubPageStart>& entries, std::optional<DWORD> count)
{
    Bytes b;
    // An explicit count replaces only the number in the header; the entries written stay the same,
    // so the two can be made to disagree.
    AppendLE32(b, count.value_or(static_cast<DWORD>(entries.size())));
    for (const SubPageStart& e : entries) {
        AppendLE32(b, e.objectId);
        AppendLE32(b, e.innerObjectId);
        AppendLE32(b, e.charOffset);
        AppendLE32(b, 0);
        AppendLE32(b, static_cast<DWORD>(e.extra.size()));
        b.insert(b.end(), e.extra.begin(), e.extra.end());
    }
    return b;
}

Bytes TocStream(const std::vector<TocEntry>& entries)
{
    Bytes b;
    AppendLE32(b, static_cast<DWORD>(entries.size()));
    // One zero word per entry stands between the count and the entries, so the first entry starts
    // at 4 + 4 * n: byte 16 for three entries.
    for (size_t i = 0; i < entries.size(); ++i)
        AppendLE32(b, 0);
    for (const TocEntry& e : entries) {
        AppendLE32(b, e.pageId);
        AppendLE32(b, e.objectId);
        // The title length is in bytes, two per UTF-16 unit, and no terminator follows.
        AppendLE16(b, static_cast<WORD>(e.title.size() * 2));
        Bytes title = Utf16Bytes(e.title);
        b.insert(b.end(), title.begin(), title.end());
    }
    return b;
}
