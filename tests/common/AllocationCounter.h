#pragma once

// Counts every operator new made on the calling thread while a scope is alive,
// for tests that prove the audio path allocates nothing. `isLive` proves the
// counting operator new is the one linked into this test program.
namespace orvantest
{
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    long count() const;

    static bool isLive();
};
} // namespace orvantest
