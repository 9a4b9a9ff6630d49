#pragma once

#include <clap/clap.h>

#include <juce_core/juce_core.h>

#include <array>

//==============================================================================
/**
    What the plug-in has to tell the host about its parameters: the values the
    editor sets and the gestures around them, queued on the main thread and handed
    to the host in the next process or flush call, in order.

    One thread adds (the main thread, where the editor and state loads run) and one
    takes (the audio thread while processing, the main thread's flush otherwise):
    a lock-free queue of fixed size, so taking allocates and locks nothing. When it
    is full the newest events are dropped: the host misses a step of a drag, never
    the editor's last value, which the next change sends again.
*/
class ClapOutgoingEvents
{
public:
    enum class Kind : uint16_t { value, gestureBegin, gestureEnd };

    /** Queues an event; false if the queue is full. */
    bool add (Kind, clap_id parameter, double plainValue) noexcept;

    /** Hands every queued event to the host, stamped at the block's first sample. */
    void sendTo (const clap_output_events_t&) noexcept;

    bool isEmpty() const noexcept    { return fifo.getNumReady() == 0; }

private:
    struct Event
    {
        Kind kind;
        clap_id parameter;
        double value;
    };

    static constexpr int capacity = 1024;
    juce::AbstractFifo fifo { capacity };
    std::array<Event, (size_t) capacity> events {};
};
