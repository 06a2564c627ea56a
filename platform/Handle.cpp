// CloseHandle and the per-thread last error.
#include "platform/Handle.h"

namespace {
thread_local DWORD t_lastError = 0;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    handle->Release();
    return TRUE;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }
