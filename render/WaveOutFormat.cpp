// The players' format recognition: a RIFF file (WAVE with its "fmt " chunk, or MPEG audio in
// RMP3), an ID3v2 tag skipped, and the first MPEG audio frame header found byte by byte.
#include "render/WaveOutBase.h"

#include "platform/ByteOrder.h"
#include "render/MpegFrameHeader.h"
#include "render/WaveOutResults.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A "fmt " chunk is read up to this size; the rest of a longer one is skipped.
constexpr DWORD kFormatChunkCap = 1024;

bool IsFourCc(const BYTE* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

} // namespace

int CWaveOutBase::DetectFormat()
{
    BYTE word[4];
    if (!ReadSource(word, 4))
        return kUnreadable;
    if (IsFourCc(word, "RIFF")) {
        int result = ParseRiff();
        if (result != kMp3InRiff)
            return result;
        if (!ReadSource(word, 4))
            return kUnreadable;
    }
    if (std::memcmp(word, "ID3", 3) == 0) {
        if (!SkipId3v2(word[3]) || !ReadSource(word, 4))
            return kUnreadable;
    }
    // Frames may begin at any byte after a tag or junk, so the search moves one byte at a time.
    for (;;) {
        MPEGLAYER3WAVEFORMAT format;
        if (ReadMpegFrameHeader(word, AcceptsEmptyFrameBlock(), &format)) {
            SetFormat(format);
            std::memcpy(m_carried, word, 4);
            m_bCarried = true;
            return kOk;
        }
        std::memmove(word, word + 1, 3);
        if (!ReadSource(word + 3, 1))
            return kUnreadable;
    }
}

int CWaveOutBase::ParseRiff()
{
    BYTE header[8];
    if (!ReadSource(header, 8))
        return kUnreadable;
    int result;
    if (IsFourCc(header + 4, "RMP3")) {
        result = kMp3InRiff;
    } else if (IsFourCc(header + 4, "WAVE")) {
        DWORD size = 0;
        if (!FindChunk("fmt ", &size))
            return kUnreadable;
        result = ReadFormatChunk(size);
        if (result != kOk)
            return result;
    } else {
        return kOtherRiffForm;
    }
    DWORD dataSize = 0;
    if (!FindChunk("data", &dataSize))
        return kUnreadable;
    // A data size beyond the end of the source (streamed WAVE files write 0xFFFFFFFF) plays what
    // is there.
    m_dwUnread = std::min(dataSize, m_dwUnread);
    return result;
}

// Skips chunks until one with the id; its size comes back and its body is next. Chunks of odd
// size are followed by the pad byte that RIFF puts after them.
BOOL CWaveOutBase::FindChunk(const char* id, DWORD* size)
{
    for (;;) {
        BYTE header[8];
        if (!ReadSource(header, 8))
            return FALSE;
        DWORD chunkSize = LoadLE32(header + 4);
        if (IsFourCc(header, id)) {
            *size = chunkSize;
            return TRUE;
        }
        if (!SkipSource(chunkSize) || ((chunkSize & 1) && !SkipSource(1)))
            return FALSE;
    }
}

// The chunk comes from outside: it must hold the 16 bytes of PCM fields, a shorter record is
// completed with cbSize 0, and the extra bytes it announces must lie inside it.
int CWaveOutBase::ReadFormatChunk(DWORD size)
{
    if (size < 16)
        return kUnreadable;
    DWORD kept = std::min(size, kFormatChunkCap);
    std::vector<BYTE> bytes(std::max<DWORD>(kept, MPEGLAYER3WAVEFORMAT_SIZE), 0);
    if (!ReadSource(bytes.data(), kept) || !SkipSource(size - kept) || ((size & 1) && !SkipSource(1)))
        return kUnreadable;

    MPEGLAYER3WAVEFORMAT format;
    format.wfx.wFormatTag = LoadLE16(&bytes[0]);
    format.wfx.nChannels = LoadLE16(&bytes[2]);
    format.wfx.nSamplesPerSec = LoadLE32(&bytes[4]);
    format.wfx.nAvgBytesPerSec = LoadLE32(&bytes[8]);
    format.wfx.nBlockAlign = LoadLE16(&bytes[12]);
    format.wfx.wBitsPerSample = LoadLE16(&bytes[14]);
    format.wfx.cbSize = size >= WAVEFORMATEX_SIZE ? LoadLE16(&bytes[16]) : 0;
    if (format.wfx.cbSize > size - std::min(size, WAVEFORMATEX_SIZE))
        return kUnreadable;
    if (format.wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && format.wfx.cbSize >= MPEGLAYER3_WFX_EXTRA_BYTES) {
        format.wID = LoadLE16(&bytes[18]);
        format.fdwFlags = LoadLE32(&bytes[20]);
        format.nBlockSize = LoadLE16(&bytes[24]);
        format.nFramesPerBlock = LoadLE16(&bytes[26]);
        format.nCodecDelay = LoadLE16(&bytes[28]);
    } else if (format.wfx.wFormatTag != WAVE_FORMAT_MPEGLAYER3) {
        // The device takes the record's first 18 bytes; other extra bytes stay with the file.
        format.wfx.cbSize = 0;
    }
    SetFormat(format);
    return kOk;
}

BOOL CWaveOutBase::SkipId3v2(BYTE majorVersion)
{
    BYTE rest[6];
    if (!ReadSource(rest, 6))
        return FALSE;
    BYTE flags = rest[1];
    DWORD size = (static_cast<DWORD>(rest[2] & 0x7F) << 21) | (static_cast<DWORD>(rest[3] & 0x7F) << 14) |
                 (static_cast<DWORD>(rest[4] & 0x7F) << 7) | static_cast<DWORD>(rest[5] & 0x7F);
    if (majorVersion >= 4 && (flags & 0x10))
        size += 10;
    return SkipSource(size);
}
