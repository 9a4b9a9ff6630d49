#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // The message loop step that JUCE's own Linux plug-in wrappers run when the host
    // drives their message thread; the public runDispatchLoopUntil is compiled out
    // in plug-in builds.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the message loop on the calling thread, which must be the message thread,
    for the given time, as a host's idle loop does. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
