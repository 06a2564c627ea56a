// The test-only fault injector of the file layer.
#include "platform/FileFaults.h"

#include "platform/Errors.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Keeps a list of armed injectors and tests file operations against it. A State is shared between
// its CFileFaultInjector and the list: the constructor enters it, the destructor takes it out, and
// in between CheckFileFault counts matching operations, chooses the error and runs the actions.
// g_lock guards the list and the counters, while g_armed lets CheckFileFault return without the
// lock when nothing is armed.
struct CFileFaultInjector::State {
    FileFaultPlan plan;
    std::thread::id thread;
    unsigned count = 0;
    bool triggered = false;
};

namespace {

std::atomic<int> g_armed{0};
std::mutex g_lock;
std::vector<std::shared_ptr<CFileFaultInjector::State>> g_injectors;
thread_local bool t_inAction = false;

bool IsUnder(const std::string& folder, const char* path)
{
    if (!path)
        return false;
    // One trailing slash is dropped, so "/a/b/" and "/a/b" compare alike. The character after the
    // prefix must then be a slash or the end: "/a/b" covers "/a/b/c" but not "/a/bc".
    const size_t length = folder.size() - (folder.size() > 1 && folder.back() == '/' ? 1 : 0);
    return std::char_traits<char>::length(path) >= length &&
           std::char_traits<char>::compare(path, folder.data(), length) == 0 &&
           (path[length] == '/' || path[length] == 0);
}

bool Applies(const CFileFaultInjector::State& state, FileFaultOp op, const char* path, const char* otherPath)
{
    if (!(state.plan.ops & op))
        return false;
    if (state.plan.folder.empty())
        return state.thread == std::this_thread::get_id();
    return IsUnder(state.plan.folder, path) || IsUnder(state.plan.folder, otherPath);
}

} // namespace

CFileFaultInjector::CFileFaultInjector(FileFaultPlan plan) : m_state(std::make_shared<State>())
{
    m_state->plan = std::move(plan);
    m_state->thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_lock);
    g_injectors.push_back(m_state);
    g_armed.fetch_add(1);
}

CFileFaultInjector::~CFileFaultInjector()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_injectors.erase(std::find(g_injectors.begin(), g_injectors.end(), m_state));
    g_armed.fetch_sub(1);
}

unsigned CFileFaultInjector::GetCount() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return m_state->count;
}

bool CFileFaultInjector::HasTriggered() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return m_state->triggered;
}

DWORD CheckFileFault(FileFaultOp op, const char* path, const char* otherPath)
{
    // t_inAction is per thread, so an action's own file calls return here while other threads are
    // still counted.
    if (g_armed.load(std::memory_order_relaxed) == 0 || t_inAction)
        return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    std::vector<std::function<void(FileFaultOp, const char*)>> actions;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (const auto& state : g_injectors) {
            if (!Applies(*state, op, path, otherPath))
                continue;
            ++state->count;
            // With nth 3 and sticky set, the third match triggers and later ones fail without
            // running the action again. When several injectors apply, the earliest armed one with
            // an error decides.
            if (state->triggered && state->plan.sticky) {
                if (error == ERROR_SUCCESS)
                    error = state->plan.error;
                continue;
            }
            if (state->triggered || state->plan.nth == 0 || state->count != state->plan.nth)
                continue;
            state->triggered = true;
            // Copied, so that the action can still run if its injector is destroyed once the lock
            // is released.
            if (state->plan.action)
                actions.push_back(state->plan.action);
            if (error == ERROR_SUCCESS)
                error = state->plan.error;
        }
    }
    // Outside the lock: an action may call the file layer, whose calls it makes are not counted.
    struct InAction {
        InAction() { t_inAction = true; }
        ~InAction() { t_inAction = false; }
    } inAction;
    for (auto& action : actions)
        action(op, path ? path : "");
    return error;
}
