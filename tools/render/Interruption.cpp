#include "Interruption.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace
{
    volatile std::sig_atomic_t stopRequested = 0;

    /** A name the handler removes. The handler reads it in place, so the path is kept
        here rather than pointed to, and a slot is only ever read when marked full. */
    struct NameSlot
    {
        std::atomic<int> state { 0 };
        char path[PATH_MAX];
    };

    enum SlotState { empty, taken, full };

    // A batch renders up to 256 files at once, each with one file being written.
    constexpr int numSlots = 512;
    NameSlot slots[numSlots];

    static_assert (std::atomic<int>::is_always_lock_free, "the handler reads the slots' state");

    void endAtOnce (int signal)
    {
        for (auto& slot : slots)
            if (slot.state.load() == full)
                ::unlink (slot.path);

        static constexpr char message[] = "ondravell-render: interrupted\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);

        // Ended by the signal itself, so that the shell and the caller see how it ended.
        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }

    void onSignal (int signal)
    {
       #if JUCE_WINDOWS
        // Windows' C runtime puts the default action back before it calls a handler.
        std::signal (signal, onSignal);
       #endif

        if (signal == SIGINT && stopRequested == 0)
        {
            stopRequested = 1;
            return;
        }

        endAtOnce (signal);
    }
}

void Interruption::install()
{
   #if JUCE_WINDOWS
    // Ctrl-C and Ctrl-Break in a console (Windows has no SIGHUP).
    for (auto signal : { SIGINT, SIGTERM, SIGBREAK })
   #else
    for (auto signal : { SIGINT, SIGTERM, SIGHUP })
   #endif
        std::signal (signal, onSignal);
}

const volatile std::sig_atomic_t& Interruption::requested()
{
    return stopRequested;
}

Interruption::RemovedIfEndedAtOnce::RemovedIfEndedAtOnce (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if ((size_t) path.getNumBytesAsUTF8() >= PATH_MAX)
        return;

    for (int i = 0; i < numSlots; ++i)
    {
        auto expected = (int) empty;

        if (slots[i].state.compare_exchange_strong (expected, taken))
        {
            path.copyToUTF8 (slots[i].path, PATH_MAX);
            slots[i].state = full;
            slot = i;
            return;
        }
    }
}

Interruption::RemovedIfEndedAtOnce::~RemovedIfEndedAtOnce()
{
    if (slot >= 0)
        slots[slot].state = empty;
}
