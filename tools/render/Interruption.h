#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

//==============================================================================
/**
    What the renderer does on SIGINT, SIGTERM and SIGHUP.

    The first SIGINT asks the run to stop: it is read between blocks, and the run then
    ends as after any failure, its files removed. A second SIGINT, a SIGTERM or a SIGHUP
    ends the process at once, from the handler, so that a run stuck where no block ends
    (a read that never returns, say) can still be stopped; the files being written then
    vanish with the process (they have no name), and those that have one for the moment
    (see RemovedIfEndedAtOnce) are removed first.
*/
namespace Interruption
{
    /** Installs the handlers. Call before anything is read or written. */
    void install();

    /** Non-zero once a SIGINT has asked the run to stop. */
    const volatile std::sig_atomic_t& requested();

    /** While it exists, the file of this name is removed if a signal ends the process at
        once: a file written under a temporary name because its file system cannot make
        one without, or one on its way into place. A few hundred can be kept at a time. */
    class RemovedIfEndedAtOnce
    {
    public:
        explicit RemovedIfEndedAtOnce (const juce::File& file);
        ~RemovedIfEndedAtOnce();

    private:
        int slot = -1;

        JUCE_DECLARE_NON_COPYABLE (RemovedIfEndedAtOnce)
    };
}
