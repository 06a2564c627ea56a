// Byte source over one object in the book file: hands out the object's tags raw and its stream
// decoded (descrambled, inflated), fetching the file in chunks.
#pragma once

#include "bookfile/KVFReadBuffer.h"

class CKVFReader;
struct z_stream_s;

// Largest piece of an object fetched from the file at once.
constexpr DWORD KVF_ACCESS_CHUNK = 0xFFFF8;
// The first piece fetched of an object: its opening tags and the start of what follows them.
constexpr DWORD KVF_ACCESS_FIRST_FETCH = 0x4000;
// Reads of uncompressed bytes from this size on go straight from the file to the caller.
constexpr DWORD KVF_ACCESS_DIRECT_READ = 0x4000;

// Bits of the stream flags.
constexpr WORD KVF_STREAM_CONTENT_MASK = 0x00FF;
constexpr WORD KVF_STREAM_COMPRESSED = 0x0100;
constexpr WORD KVF_STREAM_SCRAMBLED = 0x0200;

// The additive constant of the key derivation, a property of the book format.
constexpr DWORD KVF_STREAM_KEY_CONSTANT = 0x47;

// Access flag: only the first 1024 stored bytes of the stream are scrambled.
constexpr DWORD KVF_ACCESS_SCRAMBLE_HEAD_ONLY = 4;
constexpr DWORD KVF_SCRAMBLE_HEAD_LENGTH = 1024;

// zlib expands its input by at most about 1032 to 1.
constexpr DWORD KVF_MAX_INFLATE_RATIO = 1032;

// The largest decoded size of a compressed stream of an object type: what a real book holds for
// its kind (pictures, sound data and fonts tens of MiB, text and every other stream a few MiB).
// A larger declared size marks a damaged object and is refused before anything is inflated.
constexpr DWORD KVF_MAX_MEDIA_STREAM = 64u << 20;
constexpr DWORD KVF_MAX_TEXT_STREAM = 8u << 20;
DWORD KVFMaxDecodedStreamLength(WORD objectType);

class CKVFObjectAccess : public CKVFReadBuffer {
public:
    CKVFObjectAccess(DWORD id, DWORD offset, DWORD size, CKVFReader* reader);
    ~CKVFObjectAccess() override;
    CKVFObjectAccess(const CKVFObjectAccess&) = delete;
    CKVFObjectAccess& operator=(const CKVFObjectAccess&) = delete;

    BOOL Read(void* dst, DWORD length) override;
    // The next length bytes as a block of their own (freed with free) when the buffer already
    // holds all of them: the buffer itself is handed over, so a large stream is neither allocated
    // afresh nor copied. Null, with nothing changed, when the bytes are not all in the buffer.
    BYTE* TakeBuffered(DWORD length);
    // Switches the access to the stream whose stored bytes begin at the current position.
    BOOL BeginStream(WORD objectType, WORD streamFlags, DWORD storedLength);
    // TRUE, after Reset, when every byte of the object has been handed out.
    BOOL FinishAtEnd();
    BOOL HasBytes(DWORD n) const;
    void Reset();

    // Logical size of the object: tags before the stream, the decoded stream, tags after it.
    uint64_t LogicalEnd() const;

    WORD m_objectType = 0;
    WORD m_streamFlags = 0;
    DWORD m_objectId;
    DWORD m_objectOffset;
    DWORD m_objectSize;
    DWORD m_storedLength = 0;
    DWORD m_decodedLength = 0;
    DWORD m_bufferLength = 0;
    DWORD m_key = 0;
    DWORD m_position = 0;
    DWORD m_streamStart = 0;
    DWORD m_rawFetched = 0;
    DWORD m_bufferEnd = 0;
    DWORD m_prefixBytes = 0;
    BYTE* m_buffer = nullptr;
    CKVFReader* m_reader;
    z_stream_s* m_inflater = nullptr;
    // Stored bytes of a compressed stream (with what follows the stream in their chunk) that the
    // inflater has not used up, from object offset m_pendingStart.
    BYTE* m_pendingInput = nullptr;
    DWORD m_pendingStart = 0;
    DWORD m_pendingLength = 0;
    DWORD m_accessFlags = 0;

private:
    // Makes the bytes at the position available: decoded into the buffer, or, for a compressed
    // stream and a direct buffer of room bytes, inflated straight into it (*produced bytes,
    // already past the position's end of the buffer).
    BOOL FillBuffer(BYTE* direct, DWORD room, DWORD* produced);
    BOOL ReadMore(DWORD count);
    BOOL ReadSizePrefix();
    DWORD ReadDirect(BYTE* out, DWORD length);
    // Descrambles the last length bytes fetched, wherever they are.
    BOOL Descramble(BYTE* bytes, DWORD length);
    // Inflates the pending stored bytes into direct (up to room bytes) or a new buffer of up to
    // a chunk; the pending bytes are freed once the inflater has used them.
    BOOL InflatePiece(BYTE* direct, DWORD room, DWORD* produced);
    void EndInflater();
    BYTE KeyByte() const { return static_cast<BYTE>(m_key & 0xFF); }
};
