// Atomic operations on shared 32-bit words and pointer slots, with full memory ordering as the
// Win32 interlocked calls give them.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <type_traits>

// The new value.
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }

// The previous value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores value when the target holds comparand; the previous value either way.
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG value, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

template <class T>
T* InterlockedExchangePointer(T* volatile* target, std::type_identity_t<T*> value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
template <class T>
T* InterlockedCompareExchangePointer(T* volatile* target, std::type_identity_t<T*> value,
                                     std::type_identity_t<T*> comparand)
{
    __atomic_compare_exchange_n(target, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// The continue flag of a long operation: a plain int that the UI thread clears (Cancel) while a
// worker and the storages it calls read it, so every access goes through std::atomic_ref.
inline bool ContinueFlagSet(int* flag) { return std::atomic_ref<int>(*flag).load(std::memory_order_relaxed) != 0; }
inline void SetContinueFlag(int* flag, int value)
{
    std::atomic_ref<int>(*flag).store(value, std::memory_order_relaxed);
}
