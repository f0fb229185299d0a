#pragma once

#include <cstddef>

// Counts the C allocator's calls (malloc, calloc, realloc, free) made on the
// calling thread while a scope is alive. JUCE's buffers, MIDI buffers and
// messages allocate through these rather than operator new, so a test of the
// audio path needs both this and AllocationScope. Not available in sanitizer
// builds, which bring their own allocator: `isLive` then says so.
namespace orvantest
{
class MallocScope
{
public:
    MallocScope();
    ~MallocScope();
    MallocScope (const MallocScope&) = delete;
    MallocScope& operator= (const MallocScope&) = delete;

    long count() const;
    // The largest single request in bytes (a calloc's count times size).
    std::size_t largestRequest() const;

    static bool isLive();
};
} // namespace orvantest
