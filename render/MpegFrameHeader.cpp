/*
 * Turns the four bytes of an MPEG audio frame header into a wave format record.
 * ReadMpegFrameHeader splits the bytes into bit fields and refuses reserved values, then takes the
 * sample rate and bit rate from the tables, works out the frame length and fills the record.
 * Nothing is kept between calls.
 */
#include "render/MpegFrameHeader.h"

namespace {

enum { kMpeg25 = 0, kReservedVersion = 1, kMpeg2 = 2, kMpeg1 = 3 };
enum { kReservedLayer = 0, kLayer3 = 1, kLayer2 = 2, kLayer1 = 3 };

constexpr DWORD kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Kilobits per second by index, for MPEG-1 layers I, II, III and the low sampling frequencies'
// layer I and layers II/III.
constexpr WORD kBitrates[5][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                   {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                   {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                   {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};

constexpr WORD kCodecDelay = 1393;

} // namespace

BOOL ReadMpegFrameHeader(const BYTE header[4], BOOL acceptEmptyBlock, MPEGLAYER3WAVEFORMAT* format)
{
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0)
        return FALSE;
    int version = (header[1] >> 3) & 3;
    int layer = (header[1] >> 1) & 3;
    int bitrateIndex = header[2] >> 4;
    int rateIndex = (header[2] >> 2) & 3;
    // This test guards the table lookups: the reserved version has a row of zero sample rates,
    // which would be divided by below, and rate index 3 or bitrate index 15 would read past the
    // end of a row.
    if (version == kReservedVersion || layer == kReservedLayer || rateIndex == 3 || bitrateIndex == 15)
        return FALSE;

    DWORD padding = (header[2] >> 1) & 1;
    DWORD sampleRate = kSampleRates[version][rateIndex];
    int table;
    if (version == kMpeg1)
        table = layer == kLayer1 ? 0 : layer == kLayer2 ? 1 : 2;
    else
        table = layer == kLayer1 ? 3 : 4;
    // For the bytes FF FB 90 00 the fields are MPEG-1, layer III, bitrate index 9 and rate index
    // 0: 128 kbit/s gives 16000 bytes per second, and 1152 * 16000 / 44100 gives a block of 417
    // bytes.
    DWORD avgBytes = kBitrates[table][bitrateIndex] * 1000u / 8u;

    DWORD blockSize;
    if (layer == kLayer1)
        blockSize = (96 * avgBytes / sampleRate + padding) * 4;
    else if (layer == kLayer3 && version != kMpeg1)
        blockSize = 576 * avgBytes / sampleRate + padding;
    else
        blockSize = 1152 * avgBytes / sampleRate + padding;
    blockSize &= 0xFFFF;
    if (blockSize == 0 && !acceptEmptyBlock)
        return FALSE;

    // Built in a local record, so the caller's format is untouched whenever FALSE is returned.
    MPEGLAYER3WAVEFORMAT result;
    result.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    result.wfx.nChannels = (header[3] >> 6) == 3 ? 1 : 2;
    result.wfx.nSamplesPerSec = sampleRate;
    result.wfx.nAvgBytesPerSec = avgBytes;
    result.wfx.nBlockAlign = 1;
    result.wfx.wBitsPerSample = 0;
    result.wfx.cbSize = static_cast<WORD>(MPEGLAYER3_WFX_EXTRA_BYTES);
    result.wID = MPEGLAYER3_ID_MPEG;
    result.fdwFlags = padding ? MPEGLAYER3_FLAG_PADDING_ON : MPEGLAYER3_FLAG_PADDING_OFF;
    result.nBlockSize = static_cast<WORD>(blockSize);
    result.nFramesPerBlock = 1;
    result.nCodecDelay = kCodecDelay;
    *format = result;
    return TRUE;
}
