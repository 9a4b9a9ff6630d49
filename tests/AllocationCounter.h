#pragma once

#include <cstddef>

/** Counts the heap allocations made on the calling thread while an instance lives.
    The test executable replaces the global operator new to feed it. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};
