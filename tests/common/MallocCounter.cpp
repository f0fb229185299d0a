#include "MallocCounter.h"

#include <atomic>
#include <cstdlib>
#include <pthread.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define ORVAN_SANITIZED 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ORVAN_SANITIZED 1
#endif

namespace
{
// Plain globals, no thread_local: the allocator runs before thread-local
// storage exists, and the flag is read first so pthread_self is only called
// once a scope is open.
std::atomic<bool> active { false };
std::atomic<long> calls { 0 };
std::atomic<std::size_t> largest { 0 };
pthread_t owner {};

inline void noteCall (std::size_t bytes = 0) noexcept
{
    if (active.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), owner))
    {
        calls.fetch_add (1, std::memory_order_relaxed);

        if (bytes > largest.load (std::memory_order_relaxed))
            largest.store (bytes, std::memory_order_relaxed);
    }
}
} // namespace

#if defined(__GLIBC__) && ! defined(ORVAN_SANITIZED)
 #define ORVAN_MALLOC_HOOK 1

// glibc's own entry points, which every replacement below forwards to, so
// memory from any of them may be released by any other.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteCall (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteCall (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteCall (size);
    return __libc_realloc (p, size);
}

void free (void* p)
{
    if (p != nullptr)
        noteCall();

    __libc_free (p);
}
}
#endif

namespace orvantest
{
MallocScope::MallocScope()
{
    owner = pthread_self();
    calls.store (0);
    largest.store (0);
    active.store (true);
}

MallocScope::~MallocScope() { active.store (false); }

long MallocScope::count() const { return calls.load(); }

std::size_t MallocScope::largestRequest() const { return largest.load(); }

bool MallocScope::isLive()
{
#if ORVAN_MALLOC_HOOK
    MallocScope scope;
    auto* volatile probe = std::malloc (16);
    std::free (probe);
    return scope.count() == 2;
#else
    return false;
#endif
}
} // namespace orvantest
