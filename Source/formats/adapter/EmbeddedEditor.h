#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The processor's editor inside a window a host gives (an X11 window on Linux,
    an HWND on Windows): the top-level component that holds the editor, made on
    the host's UI thread while it is JUCE's message thread.

    The editor is made at once, so its size is known before the host says where it
    goes; it is shown once it has a parent.
*/
class EmbeddedEditor  : public juce::Component
{
public:
    explicit EmbeddedEditor (juce::AudioProcessor&);
    ~EmbeddedEditor() override;

    /** Puts the editor into the host's window and shows it. */
    void attachTo (void* parentWindow);

    bool isAttached() const noexcept    { return isOnDesktop(); }

    void paint (juce::Graphics&) override;

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedEditor)
};
