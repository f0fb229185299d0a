/*
 * Replaces global new and delete so that allocations can be counted per thread. The new operators
 * go through two helpers, which raise the counter while counting is on and take memory from the C
 * allocator, so each delete can simply call free. A scope zeroes the counter and starts counting,
 * and its destructor stops it. Scopes on one thread share this state, so they must not be nested:
 * an inner one would reset the outer count and end its counting.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    // Counted before the memory is requested, so a failed attempt counts too.
    if (counting)
        ++allocations;

    // malloc may return null for zero bytes, which would be mistaken for exhausted memory.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    // aligned_alloc expects a multiple of the alignment: 100 bytes at 64 become 128, and zero
    // bytes become 64.
    const auto rounded = (std::max (size, (std::size_t) 1) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Weak, so that a test program may still bring its own counting operator new
// without a duplicate symbol; `isLive` then tells that this one is not in use
// instead of letting a test pass blind.
__attribute__ ((weak)) void* operator new (std::size_t size) { return allocate (size); }
__attribute__ ((weak)) void* operator new[] (std::size_t size) { return allocate (size); }
__attribute__ ((weak)) void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try { return allocate (size); } catch (...) { return nullptr; }
}
__attribute__ ((weak)) void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
__attribute__ ((weak)) void operator delete (void* p) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete (void* p, std::size_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
__attribute__ ((weak)) void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
__attribute__ ((weak)) void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
__attribute__ ((weak)) void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace orvantest
{
AllocationScope::AllocationScope()
{
    allocations = 0;
    counting = true;
}

AllocationScope::~AllocationScope() { counting = false; }

long AllocationScope::count() const { return allocations; }

bool AllocationScope::isLive()
{
    // Opens its own scope, so call it before starting a measurement, not during one.
    AllocationScope scope;
    auto* probe = new int (1);
    const auto seen = scope.count();
    delete probe;
    return seen == 1;
}
} // namespace orvantest
