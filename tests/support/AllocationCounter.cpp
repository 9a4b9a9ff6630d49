#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if ONDRAVELL_COUNTS_ALLOCATIONS
 #include <malloc.h>
#endif

#if defined (_WIN32)
 #include <cstdint>
 #include <windows.h>
#endif

namespace
{
   #if defined (_WIN32)
    // MinGW's thread_local is emulated, and the emulation allocates (with malloc) on a
    // thread's first use: slots of Windows' own thread-local storage instead, which
    // allocate nothing. They exist from this file's initialisation on; the C runtime's
    // start-up calls before it are not counted.
    DWORD countingSlot = TLS_OUT_OF_INDEXES;
    DWORD heapCallsSlot = TLS_OUT_OF_INDEXES;

    [[maybe_unused]] const bool slotsExist = []
    {
        countingSlot = TlsAlloc();
        heapCallsSlot = TlsAlloc();
        return true;
    }();

    std::uintptr_t readSlot (DWORD slot) noexcept
    {
        if (slot == TLS_OUT_OF_INDEXES)
            return 0;

        // TlsGetValue clears the thread's last error, which a caller of malloc may not expect.
        const auto lastError = GetLastError();
        const auto value = reinterpret_cast<std::uintptr_t> (TlsGetValue (slot));
        SetLastError (lastError);
        return value;
    }

    void writeSlot (DWORD slot, std::uintptr_t value) noexcept
    {
        if (slot != TLS_OUT_OF_INDEXES)
            TlsSetValue (slot, reinterpret_cast<void*> (value));
    }

    bool isCountingOnThisThread() noexcept                  { return readSlot (countingSlot) != 0; }
    void setCountingOnThisThread (bool shouldCount) noexcept { writeSlot (countingSlot, shouldCount ? 1 : 0); }
    std::size_t heapCallsOnThisThread() noexcept            { return (std::size_t) readSlot (heapCallsSlot); }
    // Unused where nothing is counted (the sanitizer builds).
    [[maybe_unused]] void countHeapCallOnThisThread() noexcept { writeSlot (heapCallsSlot, readSlot (heapCallsSlot) + 1); }
   #else
    // Plain thread-locals with constant initialisers: reaching them allocates nothing
    // and needs no guard, so the allocation functions below can use them.
    thread_local bool countingOnThisThread = false;
    thread_local std::size_t heapCallsOnThisThreadSoFar = 0;

    bool isCountingOnThisThread() noexcept                  { return countingOnThisThread; }
    void setCountingOnThisThread (bool shouldCount) noexcept { countingOnThisThread = shouldCount; }
    std::size_t heapCallsOnThisThread() noexcept            { return heapCallsOnThisThreadSoFar; }
    [[maybe_unused]] void countHeapCallOnThisThread() noexcept { ++heapCallsOnThisThreadSoFar; }
   #endif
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
    : startCount (heapCallsOnThisThread()), wasCounting (isCountingOnThisThread())
{
    setCountingOnThisThread (true);
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    setCountingOnThisThread (wasCounting);
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return heapCallsOnThisThread() - startCount;
}

#if ONDRAVELL_COUNTS_ALLOCATIONS
namespace
{
    inline void noteHeapCall() noexcept
    {
        if (isCountingOnThisThread())
        {
            countHeapCallOnThisThread();
            ondravellCountedHeapCall();
        }
    }
}
#endif

#if ONDRAVELL_COUNTS_ALLOCATIONS && defined (_WIN32)
//==============================================================================
// The C runtime's functions, as every object linked into the program calls them (ours,
// JUCE's, libstdc++'s, FFTW's): the linker hands those calls to these wrappers
// (--wrap, tests/CMakeLists.txt), which forward to the real ones.
extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t count, std::size_t size);
    void* __real_realloc (void* memory, std::size_t size);
    void  __real_free (void* memory);

    void* __wrap_malloc (std::size_t size)
    {
        noteHeapCall();
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        noteHeapCall();
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* memory, std::size_t size)
    {
        noteHeapCall();
        return __real_realloc (memory, size);
    }

    void __wrap_free (void* memory)
    {
        // Freeing nothing touches no allocator.
        if (memory == nullptr)
            return;

        noteHeapCall();
        __real_free (memory);
    }
}
#endif

#if ONDRAVELL_COUNTS_ALLOCATIONS && ! defined (_WIN32)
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
#endif

#if ONDRAVELL_COUNTS_ALLOCATIONS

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

    // Windows' C runtime has aligned memory of its own kind, which only _aligned_free
    // may release, and which it declares as an import the linker cannot wrap.
    void* allocateAligned (std::size_t size, std::size_t alignment) noexcept
    {
       #if defined (_WIN32)
        noteHeapCall();
        return _aligned_malloc (size, alignment);
       #else
        return memalign (alignment, size);
       #endif
    }

    void releaseAligned (void* memory) noexcept
    {
       #if defined (_WIN32)
        if (memory == nullptr)
            return;

        noteHeapCall();
        _aligned_free (memory);
       #else
        std::free (memory);
       #endif
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (auto* memory = allocateAligned (size == 0 ? 1 : size, static_cast<std::size_t> (alignment)))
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

void operator delete   (void* memory) noexcept                                                    { std::free (memory); }
void operator delete[] (void* memory) noexcept                                                    { std::free (memory); }
void operator delete   (void* memory, std::size_t) noexcept                                       { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept                                       { std::free (memory); }
void operator delete   (void* memory, const std::nothrow_t&) noexcept                             { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept                             { std::free (memory); }
void operator delete   (void* memory, std::align_val_t) noexcept                                  { releaseAligned (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept                                  { releaseAligned (memory); }
void operator delete   (void* memory, std::size_t, std::align_val_t) noexcept                     { releaseAligned (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept                     { releaseAligned (memory); }
void operator delete   (void* memory, std::align_val_t, const std::nothrow_t&) noexcept           { releaseAligned (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept           { releaseAligned (memory); }
#endif
