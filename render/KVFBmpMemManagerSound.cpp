// The drawing manager's sound operations: it keeps one player thread and forwards the book's
// sounds to it, reporting the end of a sound that blocks the page to pane slot 0's window.
#include "render/KVFBmpMemManager.h"

#include "render/WaveOutBuffer.h"
#include "render/WaveOutFile.h"

namespace {

constexpr DWORD kSoundBufferSize = 0x80000;
constexpr DWORD kSoundBufferCount = 4;

bool BlocksPage(CWaveOutBase* player) { return player->IsPlaying() && player->m_hNotifyWnd != nullptr; }

} // namespace

HWND CKVFBmpMemManager::SoundNotifyWindow() const { return m_panes[0] ? m_panes[0]->GetSafeHwnd() : nullptr; }

void CKVFBmpMemManager::QuietSoundPlayer()
{
    CWaveOutBase* player = m_soundPlayer.Get();
    if (player->IsPlaying()) {
        player->m_hNotifyWnd = nullptr;
        player->Stop();
    }
    if (player->IsOpen())
        player->Close();
}

BOOL CKVFBmpMemManager::PlaySoundFile(const char* path, UINT repeatCount, BOOL noWait)
{
    if (!path)
        return FALSE;
    CWaveOutFile* player = m_soundPlayer.Use<CWaveOutFile>();
    if (!player)
        return FALSE;
    QuietSoundPlayer();
    if (player->Open(path, kSoundBufferSize, kSoundBufferCount) != 1) {
        m_soundPlayer.Terminate();
        return FALSE;
    }
    player->Play(repeatCount, noWait ? nullptr : SoundNotifyWindow());
    return TRUE;
}

BOOL CKVFBmpMemManager::PlayBookSound(const char* bookPath, DWORD objectId, WORD streamFlags, UINT repeatCount,
    BOOL noWait)
{
    if (!bookPath || objectId == 0 || streamFlags == 0)
        return FALSE;
    CWaveOutBuffer* player = m_soundPlayer.Use<CWaveOutBuffer>();
    if (!player)
        return FALSE;
    QuietSoundPlayer();
    if (player->Open(bookPath, objectId, streamFlags, kSoundBufferSize, kSoundBufferCount) != 1) {
        m_soundPlayer.Terminate();
        return FALSE;
    }
    player->Play(repeatCount, noWait ? nullptr : SoundNotifyWindow());
    return TRUE;
}

BOOL CKVFBmpMemManager::StopSound(int mode, BOOL keepNotify)
{
    CWaveOutBase* player = m_soundPlayer.Get();
    if (!player)
        return TRUE;
    bool blocking = BlocksPage(player);
    if (mode == 1 && blocking)
        return TRUE;
    if (mode == 2 && !blocking)
        return TRUE;
    if (mode != 1 && !(mode == 2 && keepNotify))
        player->m_hNotifyWnd = nullptr;
    player->Stop();
    player->Close();
    return mode == 2 ? FALSE : TRUE;
}

BOOL CKVFBmpMemManager::IsSoundPlaying(int mode)
{
    CWaveOutBase* player = m_soundPlayer.Get();
    if (!player || !player->IsPlaying())
        return FALSE;
    return mode == 2 ? player->m_hNotifyWnd != nullptr : TRUE;
}
