// The X11 declarations are wanted in this file only: the X connection's descriptor
// for the host's fd support.
#if defined (__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ClapEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

std::unique_ptr<ClapEditor> ClapEditor::create (const clap_host_t& host, juce::AudioProcessor& processor)
{
    auto* timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));

    // A timer table lacking either function counts as no timer, so the code after this needs to
    // test only the pointer.
    if (timers != nullptr && (timers->register_timer == nullptr || timers->unregister_timer == nullptr))
        timers = nullptr;

   #if defined (__linux__)
    if (timers == nullptr)
        return {};
   #endif

    // The constructor is private, out of std::make_unique's reach, hence the plain new.
    return std::unique_ptr<ClapEditor> (new ClapEditor (host, timers, processor));
}

ClapEditor::ClapEditor (const clap_host_t& hostToUse, const clap_host_timer_support_t* timersToUse, juce::AudioProcessor& processor)
    : host (hostToUse),
      timers (timersToUse)
{
    // By now the members juceInitialiser and messageLoop exist, so this thread is already JUCE's
    // message thread when the window is made.
    window = std::make_unique<EmbeddedEditor> (processor);

    // A refused timer leaves the invalid id, which tells the destructor there is nothing to
    // unregister.
    if (timers != nullptr && ! timers->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

   #if defined (__linux__)
    fds = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));

    if (fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr)
    {
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        {
            const auto fd = juce::X11Symbols::getInstance()->xConnectionNumber (display);

            // Kept only if the host accepts it: displayFd stays -1 otherwise, and the destructor
            // uses fds only when it is not.
            if (fds->register_fd (&host, fd, CLAP_POSIX_FD_READ))
                displayFd = fd;
        }
    }
   #endif
}

ClapEditor::~ClapEditor()
{
    // The host's callbacks are withdrawn before the window goes; the message loop and JUCE itself
    // follow after this body, in reverse order of declaration.
    if (displayFd >= 0)
        fds->unregister_fd (&host, displayFd);

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);

    window.reset();
}

bool ClapEditor::setParent (const clap_window_t& parent)
{
   #if defined (_WIN32)
    window->attachTo (parent.win32);
   #else
    // An X11 window is an integer id, not an address; it is widened to pointer size to travel as a
    // void*.
    window->attachTo (reinterpret_cast<void*> ((uintptr_t) parent.x11));
   #endif
    return window->isAttached();
}

void ClapEditor::getSize (uint32_t& width, uint32_t& height) const
{
    width = (uint32_t) window->getWidth();
    height = (uint32_t) window->getHeight();
}

bool ClapEditor::show()
{
    window->setVisible (true);
    return true;
}

bool ClapEditor::hide()
{
    window->setVisible (false);
    return true;
}

void ClapEditor::onTimer (clap_id id)
{
    // Other ids are ignored.
    if (id == timerId)
        runMessages();
}

void ClapEditor::onFd (int fd)
{
    if (fd == displayFd)
        runMessages();
}

void ClapEditor::runMessages()
{
    messageLoop->dispatchPendingMessages();
}
