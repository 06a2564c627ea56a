// Message hooks of a thread (WH_GETMESSAGE): a chain per thread, newest first, run over each
// message taken from the queue before it is dispatched.
#include "platform/Clock.h"
#include "platform/Message.h"

#include <algorithm>
#include <vector>

namespace {

struct Hook {
    HOOKPROC proc;
};

// The thread's hooks, newest first. A hook removed while the chain runs is skipped from then on.
thread_local std::vector<Hook*> t_hooks;

Hook* Find(HHOOK hook)
{
    auto it = std::find(t_hooks.begin(), t_hooks.end(), reinterpret_cast<Hook*>(hook));
    return it != t_hooks.end() ? *it : nullptr;
}

} // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE__*, DWORD threadId)
{
    if (kind != WH_GETMESSAGE || proc == nullptr || (threadId != 0 && threadId != GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* hook = new Hook{proc};
    t_hooks.insert(t_hooks.begin(), hook);
    return reinterpret_cast<HHOOK>(hook);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    Hook* found = Find(hook);
    if (found == nullptr)
        return FALSE;
    std::erase(t_hooks, found);
    delete found;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    auto it = std::find(t_hooks.begin(), t_hooks.end(), reinterpret_cast<Hook*>(hook));
    if (it == t_hooks.end() || ++it == t_hooks.end())
        return 0;
    return (*it)->proc(code, wParam, lParam);
}

void CallGetMessageHooks(MSG* msg)
{
    if (!t_hooks.empty() && msg != nullptr)
        t_hooks.front()->proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
}
