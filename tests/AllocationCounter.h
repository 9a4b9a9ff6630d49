#pragma once

#include <cstddef>

// Sanitizer runtimes bring their own allocator hooks, so the counting operator new
// is only put in place in plain builds.
#if defined (ONDRAVELL_SANITIZED) || defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ONDRAVELL_COUNTS_ALLOCATIONS 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define ONDRAVELL_COUNTS_ALLOCATIONS 0
 #endif
#endif

#ifndef ONDRAVELL_COUNTS_ALLOCATIONS
 #define ONDRAVELL_COUNTS_ALLOCATIONS 1
#endif

/** Counts the heap allocations made on the calling thread while an instance lives.
    The test executable replaces the global operator new to feed it. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const noexcept;

    /** False in sanitizer builds, where nothing is counted. */
    static constexpr bool isAvailable = ONDRAVELL_COUNTS_ALLOCATIONS != 0;

private:
    std::size_t startCount;
    bool wasCounting;
};
