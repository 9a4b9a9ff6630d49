#pragma once

#include <cstddef>
#include <cstdlib>

// Sanitizer runtimes interpose the allocation functions themselves, so the counting
// versions are only put in place in plain builds.
#if defined (ONDRAVELL_SANITIZED) || defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ONDRAVELL_COUNTS_ALLOCATIONS 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define ONDRAVELL_COUNTS_ALLOCATIONS 0
 #endif
#endif

// The C allocation functions are replaced by forwarding to glibc's own entry points,
// or on Windows wrapped by the linker.
#if ! defined (ONDRAVELL_COUNTS_ALLOCATIONS) && ! defined (__GLIBC__) && ! defined (_WIN32)
 #define ONDRAVELL_COUNTS_ALLOCATIONS 0
#endif

#ifndef ONDRAVELL_COUNTS_ALLOCATIONS
 #define ONDRAVELL_COUNTS_ALLOCATIONS 1
#endif

/** Counts the heap calls made on the calling thread while an instance lives: every
    allocation, reallocation and release, whether through operator new and delete
    (all their forms) or the C functions (malloc, calloc, realloc, reallocarray,
    posix_memalign, aligned_alloc, memalign, valloc, pvalloc, free).

    The test executable that links AllocationCounter.cpp replaces those functions.

    On Windows (MinGW-w64) it counts operator new and delete (all their forms) and
    malloc, calloc, realloc and free as every object linked into the program calls
    them (ours, JUCE's, the C++ runtime's, FFTW's). What it cannot see there: the C
    runtime's _aligned_malloc family and the process heap's functions (HeapAlloc,
    HeapReAlloc, HeapFree), which the headers declare as DLL imports that the linker
    cannot redirect, and whatever Windows' own DLLs allocate inside themselves. The
    plug-in's code calls none of them directly.
    To see where a counted call comes from, break on ondravellCountedHeapCall in a
    debugger while a counter lives.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const noexcept;

    /** False in sanitizer builds and off glibc and Windows, where nothing is counted. */
    static constexpr bool isAvailable = ONDRAVELL_COUNTS_ALLOCATIONS != 0;

private:
    std::size_t startCount;
    bool wasCounting;
};

/** Called for every counted heap call: a place for a debugger's breakpoint. */
extern "C" void ondravellCountedHeapCall() noexcept;
