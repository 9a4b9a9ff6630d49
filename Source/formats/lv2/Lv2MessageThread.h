#pragma once

#include <juce_events/juce_events.h>

//==============================================================================
/**
    Who runs JUCE's messages in an LV2 host.

    An LV2 host calls the plug-in from threads of its own and runs no JUCE loop,
    so while no editor is open a thread of ours dispatches JUCE's messages (one
    for the process, shared by every instance, through SharedResourcePointer).
    While an editor is open the host's UI thread must own the windows: a
    HostDrivenMessageLoop stops that thread, makes the UI thread JUCE's message
    thread, and dispatches what is pending whenever the host calls the UI's idle
    function; when the last one goes, the thread of ours takes over again.
*/
class Lv2MessageThread  : private juce::Thread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread() override;

    void start();
    void stop();

private:
    void run() override;

    juce::WaitableEvent running;

    JUCE_DECLARE_NON_COPYABLE (Lv2MessageThread)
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
    juce::SharedResourcePointer<Lv2MessageThread> messageThread;

    JUCE_DECLARE_NON_COPYABLE (HostDrivenMessageLoop)
};
