// Memory a program keeps for later use after it is given back (free lists, pooled blocks) is
// poisoned for the address sanitizer while it waits, so that a use of the old object is still
// reported; without the sanitizer these do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KVF_MEMORY_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVF_MEMORY_POISON 1
#endif
#endif
#if defined(KVF_MEMORY_POISON)
#include <sanitizer/asan_interface.h>
#endif

inline void PoisonMemory([[maybe_unused]] void* memory, [[maybe_unused]] size_t size)
{
#if defined(KVF_MEMORY_POISON)
    ASAN_POISON_MEMORY_REGION(memory, size);
#endif
}

inline void UnpoisonMemory([[maybe_unused]] void* memory, [[maybe_unused]] size_t size)
{
#if defined(KVF_MEMORY_POISON)
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
#endif
}
