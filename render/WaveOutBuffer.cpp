/*
 * Plays the sound stream of a book object by supplying the source that the base player reads from.
 * Open, on the caller's side, stores the parameters under the caller lock and hands over to the
 * player thread; the state it then finds is the answer. OpenSource turns the stored parameters
 * into a stream through a replaceable opener shared by all players. Raw PCM gets its format here,
 * other data is left to recognition.
 */
#include "render/WaveOutBuffer.h"

#include "platform/ByteOrder.h"
#include "render/BookSoundSource.h"
#include "render/WaveOutResults.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr BYTE kRawPcmType = 0x23;
constexpr DWORD kRawPcmHeaderSize = 18;

std::mutex g_openerLock;
SoundStreamOpener g_opener = CBookSoundSource::Open;

} // namespace

void CWaveOutBuffer::SetSoundStreamOpener(SoundStreamOpener opener)
{
    std::lock_guard<std::mutex> guard(g_openerLock);
    g_opener = opener ? std::move(opener) : SoundStreamOpener(CBookSoundSource::Open);
}

int CWaveOutBuffer::Open(const char* bookPath, DWORD objectId, DWORD soundType, DWORD bufferSize, DWORD bufferCount)
{
    if (!IsThreadRunning() || !bookPath || !*bookPath || objectId == 0 || (soundType & 0xFFFF) == 0 || bufferCount == 0)
        return -1;
    // Held until the handshake is over, so a second caller cannot change the stored parameters in
    // between.
    CCallerLock lock(this);
    // Between the passes of a play loop the state is 0 for a moment: the loop is still running.
    if (m_nState != kStateClosed || IsPlaying())
        return -3;
    m_strBookPath = bookPath;
    m_dwObjectId = objectId;
    m_dwSoundType = soundType & 0xFFFF;
    m_dwRequestedBufferSize = bufferSize;
    m_dwRequestedBufferCount = bufferCount;
    Handshake(UM_WAVE_OPEN, reinterpret_cast<WPARAM>(&m_strBookPath), 0);
    return m_nState == kStateOpen ? 1 : -1;
}

int CWaveOutBuffer::OpenSource()
{
    if (m_strBookPath.empty() || m_dwObjectId == 0 || m_dwSoundType == 0 || m_dwRequestedBufferCount == 0)
        return kBadParameters;
    SoundStreamOpener opener;
    {
        std::lock_guard<std::mutex> guard(g_openerLock);
        // Copied out so that the opener runs without the lock held.
        opener = g_opener;
    }
    m_pSource = opener(m_strBookPath.c_str(), m_dwObjectId);
    if (!m_pSource)
        return kNoStream;
    m_dwUnread = m_pSource->GetSize();
    if ((m_dwSoundType & 0xFF) == kRawPcmType)
        return ReadRawPcmHeader();
    return kOk;
}

int CWaveOutBuffer::ReadRawPcmHeader()
{
    // Fields lie packed in little-endian order: 2 + 4 + 4 + 2 + 2 + 4 = 18 bytes, the data length
    // last at offset 14.
    BYTE header[kRawPcmHeaderSize];
    if (!ReadSource(header, kRawPcmHeaderSize))
        return kUnreadable;
    auto le16 = [&](int at) { return LoadLE16(header + at); };
    auto le32 = [&](int at) { return LoadLE32(header + at); };
    MPEGLAYER3WAVEFORMAT format;
    format.wfx.wFormatTag = WAVE_FORMAT_PCM;
    format.wfx.nChannels = le16(0);
    format.wfx.nSamplesPerSec = le32(2);
    format.wfx.nAvgBytesPerSec = le32(6);
    format.wfx.nBlockAlign = le16(10);
    format.wfx.wBitsPerSample = le16(12);
    format.wfx.cbSize = 0;
    SetFormat(format);
    // A data length beyond the stream's end plays what is there.
    m_dwUnread = std::min(le32(14), m_dwUnread);
    return kOk;
}
