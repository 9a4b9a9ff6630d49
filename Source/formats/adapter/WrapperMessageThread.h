#pragma once

#include <juce_events/juce_events.h>

//==============================================================================
/**
    Who runs JUCE's messages in a host of our own wrappers (LV2, CLAP).

    Such a host calls the plug-in from threads of its own and runs no JUCE loop,
    so while no editor is open a thread of ours dispatches JUCE's messages (one
    for each loaded copy of the binary, shared by its instances, through
    SharedResourcePointer). While an editor is open the host's UI thread must own
    the windows: a HostDrivenMessageLoop stops that thread, makes the UI thread
    JUCE's message thread, and dispatches what is pending whenever the host calls
    in for it (LV2's idle interface, CLAP's timer); when the last one goes, the
    thread of ours takes over again. On Windows the host's own message loop runs
    JUCE's messages, and both are empty.
*/
class WrapperMessageThread  : private juce::Thread
{
public:
    WrapperMessageThread();
    ~WrapperMessageThread() override;

    void start();
    void stop();

private:
    void run() override;

    juce::WaitableEvent running;

    JUCE_DECLARE_NON_COPYABLE (WrapperMessageThread)
};

//==============================================================================
class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();

    /** Dispatches every message that is waiting; called from the host's UI thread. */
    void dispatchPendingMessages();

private:
    juce::SharedResourcePointer<WrapperMessageThread> messageThread;

    JUCE_DECLARE_NON_COPYABLE (HostDrivenMessageLoop)
};
