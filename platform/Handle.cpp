// The handle table, CloseHandle and the per-thread last error.
#include "platform/Handle.h"

#include <mutex>
#include <unordered_map>

namespace {

thread_local DWORD t_lastError = 0;

struct Table {
    std::mutex lock;
    // Handle numbers run up in steps of 4 from 4, as Windows gives them out.
    uintptr_t next = 4;
    std::unordered_map<uintptr_t, CKernelObject*> objects;
};

Table& TheTable()
{
    // Never destroyed: threads and static objects may close handles while the process ends.
    static Table* table = new Table;
    return *table;
}

uintptr_t NumberOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

} // namespace

HANDLE NewHandle(CKernelObject* object)
{
    if (object == nullptr)
        return nullptr;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t number = table.next;
    table.next += 4;
    table.objects.emplace(number, object);
    return reinterpret_cast<HANDLE>(number);
}

CKernelRef<CKernelObject> ObjectFromHandle(HANDLE handle)
{
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(NumberOf(handle));
        if (it != table.objects.end()) {
            // The table's own reference keeps the object alive while the lock is held.
            it->second->AddRef();
            return CKernelRef<CKernelObject>::Adopt(it->second);
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
}

BOOL CloseHandle(HANDLE handle)
{
    Table& table = TheTable();
    CKernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(NumberOf(handle));
        if (it != table.objects.end()) {
            object = it->second;
            table.objects.erase(it);
        }
    }
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = object->OnClose();
    // Released outside the lock: the object's destructor may close handles of its own.
    object->Release();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }
