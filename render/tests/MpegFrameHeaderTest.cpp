/*
 * Feeds hand-made four-byte headers to ReadMpegFrameHeader and checks the MPEGLAYER3WAVEFORMAT it
 * fills. One table holds valid frames, one holds headers it must refuse, and the last test covers
 * free format, where the second argument decides the outcome.
 */
#include "render/MpegFrameHeader.h"

#include <gtest/gtest.h>

namespace {

struct SHeaderCase {
    const char* name;
    BYTE header[4];
    WORD channels;
    DWORD sampleRate;
    // Bitrate divided by 8: 128 kbit/s gives 16000.
    DWORD avgBytes;
    WORD blockSize;
    // 2 is MPEGLAYER3_FLAG_PADDING_OFF, 1 is MPEGLAYER3_FLAG_PADDING_ON.
    DWORD flags;
};

TEST(MpegFrameHeaderTest, DescribesFramesOfEveryVersionAndLayer)
{
    const SHeaderCase cases[] = {
        {"MPEG-1 layer III 128 kbit/s 44.1 kHz stereo", {0xFF, 0xFB, 0x90, 0x00}, 2, 44100, 16000, 417, 2},
        {"the same with padding", {0xFF, 0xFB, 0x92, 0x00}, 2, 44100, 16000, 418, 1},
        {"MPEG-1 layer III single channel", {0xFF, 0xFB, 0x90, 0xC0}, 1, 44100, 16000, 417, 2},
        {"MPEG-1 layer II 192 kbit/s 48 kHz", {0xFF, 0xFD, 0xA4, 0x00}, 2, 48000, 24000, 576, 2},
        {"MPEG-1 layer I 384 kbit/s 44.1 kHz", {0xFF, 0xFF, 0xC0, 0x00}, 2, 44100, 48000, 416, 2},
        {"MPEG-2 layer III 32 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x40, 0xC0}, 1, 22050, 4000, 104, 2},
        {"MPEG-2 layer I 256 kbit/s 24 kHz", {0xFF, 0xF7, 0xE4, 0x00}, 2, 24000, 32000, 512, 2},
        {"MPEG-2.5 layer III 8 kbit/s 8 kHz", {0xFF, 0xE3, 0x18, 0xC0}, 1, 8000, 1000, 72, 2},
        {"MPEG-2.5 layer II 160 kbit/s 12 kHz", {0xFF, 0xE5, 0xE4, 0x00}, 2, 12000, 20000, 1920, 2},
    };
    for (const SHeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MPEGLAYER3WAVEFORMAT format;
        ASSERT_TRUE(ReadMpegFrameHeader(c.header, FALSE, &format));
        EXPECT_EQ(WAVE_FORMAT_MPEGLAYER3, format.wfx.wFormatTag);
        EXPECT_EQ(c.channels, format.wfx.nChannels);
        EXPECT_EQ(c.sampleRate, format.wfx.nSamplesPerSec);
        EXPECT_EQ(c.avgBytes, format.wfx.nAvgBytesPerSec);
        EXPECT_EQ(1, format.wfx.nBlockAlign);
        EXPECT_EQ(0, format.wfx.wBitsPerSample);
        // The bytes that follow WAVEFORMATEX: 2 + 4 + 2 + 2 + 2.
        EXPECT_EQ(12, format.wfx.cbSize);
        EXPECT_EQ(MPEGLAYER3_ID_MPEG, format.wID);
        EXPECT_EQ(c.flags, format.fdwFlags);
        EXPECT_EQ(c.blockSize, format.nBlockSize);
        EXPECT_EQ(1, format.nFramesPerBlock);
        EXPECT_EQ(1393, format.nCodecDelay);
    }
}

TEST(MpegFrameHeaderTest, RejectsWhatIsNoFrameHeader)
{
    struct SCase {
        const char* name;
        BYTE header[4];
    };
    // Each header differs in one byte from the valid FF FB 90 00, so only the named fault can
    // cause the refusal. The call passes TRUE, which rules out an empty block as the reason.
    const SCase cases[] = {
        {"no sync byte", {0xFE, 0xFB, 0x90, 0x00}},
        {"sync bits of the second byte missing", {0xFF, 0xDB, 0x90, 0x00}},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x00}},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}},
        {"bad bitrate", {0xFF, 0xFB, 0xF0, 0x00}},
    };
    for (const SCase& c : cases) {
        MPEGLAYER3WAVEFORMAT format;
        EXPECT_FALSE(ReadMpegFrameHeader(c.header, TRUE, &format)) << c.name;
    }
}

TEST(MpegFrameHeaderTest, FreeFormatPassesOnlyWhenAnEmptyBlockIsAccepted)
{
    // A bitrate field of 0 means free format: the header gives no bitrate, so no frame size can be
    // worked out and nBlockSize stays 0.
    const BYTE freeFormat[4] = {0xFF, 0xFB, 0x00, 0x00};
    MPEGLAYER3WAVEFORMAT format;
    EXPECT_FALSE(ReadMpegFrameHeader(freeFormat, FALSE, &format));
    ASSERT_TRUE(ReadMpegFrameHeader(freeFormat, TRUE, &format));
    EXPECT_EQ(0, format.nBlockSize);
    EXPECT_EQ(44100u, format.wfx.nSamplesPerSec);
}

} // namespace
