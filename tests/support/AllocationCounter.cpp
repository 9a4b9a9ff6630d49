/*
 * Counts heap calls per thread by standing in for the C allocation functions and the C++
 * operators. A ScopedAllocationCounter switches counting on for its thread and remembers the
 * running total; each replaced function adds one to that total while counting is on, then forwards
 * to glibc, and getCount returns the difference. The total and the switch are thread-local, so an
 * instance must be created, read and destroyed on the same thread. Where the replacements are
 * compiled out, the total stays at zero and so does getCount.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if ONDRAVELL_COUNTS_ALLOCATIONS
 #include <malloc.h>
#endif

namespace
{
    // Plain thread-locals with constant initialisers: reaching them allocates nothing
    // and needs no guard, so the allocation functions below can use them.
    thread_local bool countingOnThisThread = false;
    // A running total that is not reset, because nested counters each measure from their own
    // start. If an outer counter starts at 5 and an inner one at 7, one more call makes the total
    // 8: the inner reads 1 and the outer 3.
    thread_local std::size_t heapCallsOnThisThread = 0;
}

// Runs after the total is raised and before the call is forwarded, so the stack at a breakpoint
// still shows who asked for the memory. It must not allocate, or malloc would call itself without
// end.
extern "C" __attribute__ ((noinline)) void ondravellCountedHeapCall() noexcept
{
    // Keeps the call in place for a debugger's breakpoint.
    asm volatile ("");
}

ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount (heapCallsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Restores the earlier state instead of switching off, so an outer counter goes on counting
    // after an inner one ends. This relies on counters ending in the reverse order of their
    // creation, as scopes ensure.
    countingOnThisThread = wasCounting;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return heapCallsOnThisThread - startCount;
}

#if ONDRAVELL_COUNTS_ALLOCATIONS
//==============================================================================
// glibc's own allocator entry points. Definitions of malloc and the rest in the
// executable take the place of glibc's for every library in the process (glibc
// supports replacing its allocator this way), and forward to these.
extern "C"
{
    void* __libc_malloc (std::size_t size) noexcept;
    void* __libc_calloc (std::size_t count, std::size_t size) noexcept;
    void* __libc_realloc (void* memory, std::size_t size) noexcept;
    void* __libc_memalign (std::size_t alignment, std::size_t size) noexcept;
    void* __libc_valloc (std::size_t size) noexcept;
    void* __libc_pvalloc (std::size_t size) noexcept;
    void  __libc_free (void* memory) noexcept;
}

namespace
{
    // The replacements call this before forwarding, so a request that glibc then fails to meet is
    // counted too. Nothing in here may touch the heap.
    inline void noteHeapCall() noexcept
    {
        if (countingOnThisThread)
        {
            ++heapCallsOnThisThread;
            ondravellCountedHeapCall();
        }
    }

    constexpr bool isPowerOfTwo (std::size_t value) noexcept
    {
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
        // Zero needs its own test, since it would pass the mask.
        return value != 0 && (value & (value - 1)) == 0;
    }
}

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    // Counts one call even when the block has to move, because glibc's copying and releasing do
    // not come back through the functions here.
    void* realloc (void* memory, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc (memory, size);
    }

    void* reallocarray (void* memory, std::size_t count, std::size_t size) noexcept
    {
        std::size_t total = 0;

        // The product must be checked before use: with a 64-bit size_t, 2^61 items of 16 bytes
        // would wrap to 0. On overflow the old block is untouched and still belongs to the caller,
        // and nothing is counted.
        if (__builtin_mul_overflow (count, size, &total))
        {
            errno = ENOMEM;
            return nullptr;
        }

        noteHeapCall();
        // Forwards straight to glibc; going through realloc above would count the call twice.
        return __libc_realloc (memory, total);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        // A refused alignment returns before the count, as no allocator is reached.
        if (! isPowerOfTwo (alignment))
        {
            errno = EINVAL;
            return nullptr;
        }

        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // Both tests are needed. With 8-byte pointers, 4 fails the first, while 24 passes it and
        // fails the second, as does 0. Errors are returned as a code, and the caller's pointer is
        // written on success alone.
        if (alignment % sizeof (void*) != 0 || ! isPowerOfTwo (alignment))
            return EINVAL;

        noteHeapCall();

        auto* memory = __libc_memalign (alignment, size);

        if (memory == nullptr)
            return ENOMEM;

        *result = memory;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_pvalloc (size);
    }

    void free (void* memory) noexcept
    {
        // Freeing nothing touches no allocator.
        if (memory == nullptr)
            return;

        // Releases count like allocations, so a malloc and its free add two.
        noteHeapCall();
        __libc_free (memory);
    }
}

//==============================================================================
// Every form of operator new and delete, on top of the counted functions above, so
// that each call counts once whatever the C++ runtime's own versions would do.
namespace
{
    void* allocateOrThrow (std::size_t size)
    {
        // operator new must return a non-null pointer even for size 0, while malloc (0) may return
        // null, which would look like a failure here. Asking for one byte avoids that. The count
        // happens inside malloc, so none is added here.
        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        // memalign does not need the size to be a multiple of the alignment, and its memory can be
        // released with free, which the aligned delete forms below rely on.
        if (auto* memory = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }

    // Turns the exception of the throwing helpers into the null pointer that the nothrow forms
    // must return; an exception leaving those noexcept operators would end the program.
    template <typename Allocate>
    void* withoutThrowing (Allocate&& allocate) noexcept
    {
        try
        {
            return allocate();
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

void* operator new   (std::size_t size)                                  { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                  { return allocateOrThrow (size); }
void* operator new   (std::size_t size, std::align_val_t alignment)      { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)      { return allocateAlignedOrThrow (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return withoutThrowing ([size] { return allocateOrThrow (size); });
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return withoutThrowing ([size] { return allocateOrThrow (size); });
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return withoutThrowing ([size, alignment] { return allocateAlignedOrThrow (size, alignment); });
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return withoutThrowing ([size, alignment] { return allocateAlignedOrThrow (size, alignment); });
}

// All the delete forms can share free because the new forms above take their memory from malloc or
// memalign. Size and alignment are not needed to release it. Deleting null reaches the early
// return in free and is not counted.
void operator delete   (void* memory) noexcept                                                    { std::free (memory); }
void operator delete[] (void* memory) noexcept                                                    { std::free (memory); }
void operator delete   (void* memory, std::size_t) noexcept                                       { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept                                       { std::free (memory); }
void operator delete   (void* memory, const std::nothrow_t&) noexcept                             { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept                             { std::free (memory); }
void operator delete   (void* memory, std::align_val_t) noexcept                                  { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept                                  { std::free (memory); }
void operator delete   (void* memory, std::size_t, std::align_val_t) noexcept                     { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept                     { std::free (memory); }
void operator delete   (void* memory, std::align_val_t, const std::nothrow_t&) noexcept           { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept           { std::free (memory); }
#endif
