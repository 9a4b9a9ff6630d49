#pragma once

#include "formats/adapter/EmbeddedEditor.h"
#include "formats/adapter/WrapperMessageThread.h"

#include <clap/clap.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The plug-in's editor as a CLAP GUI, embedded in the window the host gives (an
    X11 window on Linux, an HWND on Windows); its size is fixed.

    A CLAP host runs no JUCE loop: while the editor lives, the host's main thread is
    JUCE's message thread (HostDrivenMessageLoop), and JUCE's messages are run on
    the host's timer (timer-support), and at once whenever the X server has
    something for us (posix-fd-support, where the host has it). A Linux host with
    no timer gets no editor: nothing would ever paint it. On Windows the host's own
    message loop runs JUCE's messages, and the timer is not needed.

    Made, driven and destroyed on the host's main thread.
*/
class ClapEditor
{
public:
    /** The editor, or nullptr if the host lacks what it needs to run it. */
    static std::unique_ptr<ClapEditor> create (const clap_host_t&, juce::AudioProcessor&);
    ~ClapEditor();

    bool setParent (const clap_window_t&);
    void getSize (uint32_t& width, uint32_t& height) const;
    bool show();
    bool hide();

    void onTimer (clap_id);
    void onFd (int fd);

    /** How often the host's timer runs JUCE's messages: often enough for smooth knobs. */
    static constexpr uint32_t timerPeriodMs = 15;

private:
    ClapEditor (const clap_host_t&, const clap_host_timer_support_t*, juce::AudioProcessor&);
    void runMessages();

    const clap_host_t& host;
    const clap_host_timer_support_t* const timers;
    const clap_host_posix_fd_support_t* fds = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    int displayFd = -1;

    // JUCE stays up while the editor lives, whatever the host destroys first.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::SharedResourcePointer<HostDrivenMessageLoop> messageLoop;
    std::unique_ptr<EmbeddedEditor> window;

    JUCE_DECLARE_NON_COPYABLE (ClapEditor)
};
