// The player of a sound file (WAVE or MPEG audio), recognised from its data.
#pragma once

#include "render/WaveOutBase.h"

#include <string>

class CWaveOutFile : public CWaveOutBase {
public:
    // 1 opened, -1 failed (also for a file that does not exist), -3 the player was not closed.
    int Open(const char* path, DWORD bufferSize, DWORD bufferCount);

protected:
    int OpenSource() override;
    BOOL AcceptsEmptyFrameBlock() const override { return TRUE; }
    BOOL NotifiesAfterStop() const override { return FALSE; }

private:
    std::string m_strPath;
};
