/*
 * Checks the allocation counter against real heap calls, so that other tests can rely on its
 * numbers. A table of allocate and release pairs shows that one call raises the count by exactly
 * one, an audio buffer gives a growing and a non-allocating case, and a second thread shows that
 * counts stay per thread. Each counter is scoped tightly around the calls under test, because the
 * tests' own set-up may use the heap too. Where counting is compiled out, the tests skip
 * themselves.
 */
#include "AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fftw3.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace
{
    // Every result passes through here, so that the compiler cannot drop an
    // allocation together with its release.
    void* volatile lastKept = nullptr;

    void* keep (void* memory)
    {
        lastKept = memory;
        return memory;
    }

    // A macro rather than a function, because GTEST_SKIP returns from the function it is expanded
    // in, which has to be the test itself.
    #define ONDRAVELL_SKIP_WITHOUT_COUNTER() \
        if (! ScopedAllocationCounter::isAvailable) \
            GTEST_SKIP() << "allocations are not counted in sanitizer builds"

    // One way to get memory and the release that matches it; aligned operator new[], for instance,
    // needs the aligned delete[].
    struct HeapCall
    {
        const char* what;
        std::function<void*()> allocate;
        std::function<void (void*)> release;
    };
}

TEST (AllocationCounter, SeesEveryAllocationAndReleaseFunction)
{
    ONDRAVELL_SKIP_WITHOUT_COUNTER();

    const auto freeMemory = [] (void* memory) { std::free (memory); };
    // Allocated before any counter lives, so the realloc entry counts only its own call. That
    // entry takes the pointer over, and its release frees the block.
    void* growing = keep (std::malloc (16));

    // Built outside the counters, since std::function may allocate to store a callable.
    const HeapCall calls[] =
    {
        { "malloc",         [] { return std::malloc (100); },                                           freeMemory },
        { "calloc",         [] { return std::calloc (10, 100); },                                       freeMemory },
        { "realloc",        [&] { return std::realloc (std::exchange (growing, nullptr), 4096); },      freeMemory },
       #if defined (__GLIBC__)
        { "reallocarray",   [] { return reallocarray (nullptr, 10, 100); },                             freeMemory },
        { "posix_memalign", [] { void* memory = nullptr; return posix_memalign (&memory, 64, 100) == 0 ? memory : nullptr; }, freeMemory },
        { "aligned_alloc",  [] { return std::aligned_alloc (64, 128); },                                freeMemory },
        { "memalign",       [] { return memalign (64, 100); },                                          freeMemory },
        { "valloc",         [] { return valloc (100); },                                                freeMemory },
       #endif
        { "fftwf_malloc",   [] { return fftwf_malloc (1000); },                                         [] (void* memory) { fftwf_free (memory); } },
        { "operator new",   [] { return ::operator new (100); },                                        [] (void* memory) { ::operator delete (memory); } },
        { "aligned operator new[]",
                            [] { return ::operator new[] (100, std::align_val_t (64)); },
                            [] (void* memory) { ::operator delete[] (memory, std::align_val_t (64)); } },
    };

    for (const auto& call : calls)
    {
        void* memory = nullptr;

        {
            ScopedAllocationCounter allocation;
            memory = keep (call.allocate());
            EXPECT_EQ (allocation.getCount(), 1u) << call.what;
        }

        // Stops at null, as free would then return uncounted and the release check would fail
        // misleadingly.
        ASSERT_NE (memory, nullptr) << call.what;

        // Counts from its own start: if the allocation took the thread's total from 5 to 6, this
        // one starts at 6 and reads 1 after the release.
        ScopedAllocationCounter release;
        call.release (memory);
        EXPECT_EQ (release.getCount(), 1u) << "releasing what " << call.what << " gave";
    }
}

TEST (AllocationCounter, SeesAnAudioBufferGrowButNotShrink)
{
    ONDRAVELL_SKIP_WITHOUT_COUNTER();

    juce::AudioBuffer<float> buffer (2, 64);

    {
        ScopedAllocationCounter growing;
        buffer.setSize (2, 4096);
        // At least one, because replacing the old block may also count its release.
        EXPECT_GE (growing.getCount(), 1u);
    }

    // The control: a buffer that keeps its memory makes no heap call, and the
    // counter says so.
    ScopedAllocationCounter shrinking;
    // The last argument, avoidReallocating, keeps the larger block from the growth above.
    buffer.setSize (2, 1024, false, false, true);
    EXPECT_EQ (shrinking.getCount(), 0u);
}

TEST (AllocationCounter, CountsOnlyTheThreadItLivesOn)
{
    ONDRAVELL_SKIP_WITHOUT_COUNTER();

    std::atomic<bool> go { false }, done { false };

    // Started before the counter, since creating a thread may itself allocate on this one.
    std::thread other ([&]
    {
        while (! go)
            std::this_thread::yield();

        std::free (keep (std::malloc (100)));
        done = true;
    });

    {
        ScopedAllocationCounter counter;
        go = true;

        // Holds the counter open until the other thread's malloc and free have both happened.
        while (! done)
            std::this_thread::yield();

        EXPECT_EQ (counter.getCount(), 0u);
    }

    other.join();
}
