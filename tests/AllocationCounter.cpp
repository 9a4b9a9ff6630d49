/*
 * Replaces the global allocation operators so that heap allocations can be counted on one thread
 * at a time. A thread-local flag turns counting on, the thread-local total is never reset, and
 * each counter object reports how far the total has moved since its construction.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingOnThisThread = false;
    thread_local std::size_t allocationsOnThisThread = 0;

    // A request for zero bytes becomes one byte, because malloc (0) may return null, which would
    // be mistaken for exhausted memory. The count rises before the attempt, so failed requests are
    // included.
    [[maybe_unused]] void* allocate (std::size_t size)
    {
        if (countingOnThisThread)
            ++allocationsOnThisThread;

        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }
}

ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount (allocationsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Restoring the earlier flag, instead of clearing it, lets an outer counter go on counting
    // after a nested one ends.
    countingOnThisThread = wasCounting;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - startCount;
}

#if ONDRAVELL_COUNTS_ALLOCATIONS
void* operator new (std::size_t size)                              { return allocate (size); }
void* operator new[] (std::size_t size)                            { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* memory) noexcept                       { std::free (memory); }
void operator delete[] (void* memory) noexcept                     { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept          { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept        { std::free (memory); }
#endif
