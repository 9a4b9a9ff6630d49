// The X11 declarations are wanted in this file only (JUCE's window system is
// started on the thread that will own the windows).
#if defined (__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "WrapperMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX

namespace juce
{
    // JUCE's Linux message loop, one message at a time; declared by JUCE's own
    // plug-in wrappers in the same way.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    void dispatchUntilNothingIsPending()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
}

//==============================================================================
WrapperMessageThread::WrapperMessageThread()
    : juce::Thread ("Ondravell messages")
{
    start();
}

WrapperMessageThread::~WrapperMessageThread()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
    stop();
}

void WrapperMessageThread::start()
{
    startThread (Priority::high);

    // The thread must own the message manager before any instance posts to it.
    running.wait (10000);
}

void WrapperMessageThread::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
}

void WrapperMessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::XWindowSystem::getInstance();
    running.signal();

    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

//==============================================================================
HostDrivenMessageLoop::HostDrivenMessageLoop()
{
    messageThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostDrivenMessageLoop::~HostDrivenMessageLoop()
{
    messageThread->start();
}

void HostDrivenMessageLoop::dispatchPendingMessages()
{
    // A host may call idle from another thread than the one that opened the UI.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    dispatchUntilNothingIsPending();
}

#else

//==============================================================================
// On Windows JUCE's messages go through a hidden window of the thread that made the
// message manager, and the host's own message loop on that thread (its main thread,
// where it makes plug-ins and their editors) delivers them: there is nothing to run.
WrapperMessageThread::WrapperMessageThread()
    : juce::Thread ("Ondravell messages")
{
}

WrapperMessageThread::~WrapperMessageThread() = default;
void WrapperMessageThread::start() {}
void WrapperMessageThread::stop() {}
void WrapperMessageThread::run() {}

HostDrivenMessageLoop::HostDrivenMessageLoop()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;
void HostDrivenMessageLoop::dispatchPendingMessages() {}

#endif
