// The drawing manager's one sound player thread: started on first use, replaced when a sound
// needs the other kind of player, stopped and ended with its owner.
#pragma once

#include "render/WaveOutBase.h"

class CSoundPlayerHolder {
public:
    CSoundPlayerHolder() = default;
    ~CSoundPlayerHolder() { Terminate(); }
    CSoundPlayerHolder(const CSoundPlayerHolder&) = delete;
    CSoundPlayerHolder& operator=(const CSoundPlayerHolder&) = delete;

    CWaveOutBase* Get() const { return m_player; }

    // The player as a T; a player of another kind is ended first and a new one started. Null when
    // no thread can be started.
    template <typename T>
    T* Use()
    {
        if (T* player = dynamic_cast<T*>(m_player))
            return player;
        // The sound that gives way is not reported as ended, whichever kind of player it had.
        if (m_player)
            m_player->m_hNotifyWnd = nullptr;
        Terminate();
        m_player = static_cast<T*>(AfxBeginThread(new T));
        return static_cast<T*>(m_player);
    }

    // Stops and ends the player thread; the player object is gone afterwards.
    void Terminate()
    {
        if (m_player) {
            m_player->Stop();
            m_player->Terminate();
            m_player = nullptr;
        }
    }

private:
    CWaveOutBase* m_player = nullptr;
};
