// The drawing manager's sound operations: it keeps one player thread and forwards the book's
// sounds to it, reporting the end of a sound that blocks the page to pane slot 0's window.
#include "render/KVFBmpMemManager.h"

#include "bookfile/KVFImport.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFSound.h"
#include "bookfile/KVFStream.h"
#include "render/WaveOutBuffer.h"
#include "render/WaveOutFile.h"

namespace {

constexpr DWORD kSoundBufferSize = 0x80000;
constexpr DWORD kSoundBufferCount = 4;

// A sound blocks only while it plays with a notify window. The Play calls below pass null for a
// sound nobody waits for, so the handle doubles as the blocking mark.
bool BlocksPage(CWaveOutBase* player) { return player->IsPlaying() && player->m_hNotifyWnd != nullptr; }

} // namespace

HWND CKVFBmpMemManager::SoundNotifyWindow() const { return m_panes[0] ? m_panes[0]->GetSafeHwnd() : nullptr; }

// Frees the current player for the next Open. The player is used without a null check, so call
// this only after Use has returned one.
void CKVFBmpMemManager::QuietSoundPlayer()
{
    CWaveOutBase* player = m_soundPlayer.Get();
    if (player->IsPlaying()) {
        // The window is cleared first, so that Stop finds no window to report the cut-off sound
        // to.
        player->m_hNotifyWnd = nullptr;
        player->Stop();
    }
    if (player->IsOpen())
        player->Close();
}

BOOL CKVFBmpMemManager::PlaySoundObject(CKVFSound* sound, CKVFReader* reader)
{
    if (!sound || !reader)
        return FALSE;
    // From here every path has to reach ReleaseObject at the end, so the branches only set played
    // and none of them returns.
    CKVFObject* object = reader->GetObject(sound->m_soundDataId, KVF_LOAD_NORMAL);
    if (!object)
        return FALSE;
    const UINT repeatCount = sound->m_repeatCount;
    const BOOL noWait = sound->m_noWait != 0;
    char path[MAX_PATH];
    BOOL played = FALSE;
    if (object->m_type == KVF_TYPE_SOUND_DATA) {
        if (reader->GetFullPath(path))
            played = PlayBookSound(path, object->m_id, object->GetStreamPart()->m_streamFlags, repeatCount, noWait);
    } else if (object->m_type == KVF_TYPE_IMPORT && static_cast<CKVFImport*>(object)->IsSoundImport()) {
        auto* import = static_cast<CKVFImport*>(object);
        CString file;
        CKVFReader* source = nullptr;
        DWORD sourceId = 0;
        WORD streamFlags = 0;
        if (import->IsFileImport()) {
            if (import->GetSoundFilePath(file))
                played = PlaySoundFile(file, repeatCount, noWait);
        } else if (import->GetSoundStreamSource(&source, &sourceId, &streamFlags) && source->GetFullPath(path)) {
            // The player opens the other book by its path with a reader of its own: the import's
            // reader goes with the import, which may be deleted while the sound plays.
            played = PlayBookSound(path, sourceId, streamFlags, repeatCount, noWait);
        }
    }
    reader->ReleaseObject(object);
    return played;
}

BOOL CKVFBmpMemManager::PlaySoundFile(const char* path, UINT repeatCount, BOOL noWait)
{
    if (!path)
        return FALSE;
    CWaveOutFile* player = m_soundPlayer.Use<CWaveOutFile>();
    if (!player)
        return FALSE;
    QuietSoundPlayer();
    // Only 1 counts as opened; after another result the player is terminated and the caller gets
    // FALSE.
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
    // Checked before the player is touched, so a request with id 0 or no stream flags leaves a
    // playing sound alone.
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

// Mode 1 stops only a sound that does not block, mode 2 only one that does, and other modes stop
// either. FALSE comes back only when mode 2 has really stopped a blocking sound; having nothing to
// stop is TRUE.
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
    // The window survives the stop in mode 2 with keepNotify, so the waiting page can still be
    // told. Mode 1 leaves the handle alone because a blocking sound has already returned above.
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
