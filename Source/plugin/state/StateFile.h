#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    A file a user opens as the plug-in's settings: a saved state as the plug-in
    writes it (the standalone's "Save current state...", ondravell-render's
    --save-state), or a VST 2.4 program or bank of the plug-in (the factory .fxp
    files and .fxb bank, or what a VST 2.4 host saved).

    The standalone application's "Load a saved state..." and ondravell-render's
    --state both load through here.
*/
namespace StateFile
{
    /** No state or preset of ours comes near this size; a larger file is refused
        unread, so that a huge or endless one (say /dev/zero) is not read into memory. */
    constexpr size_t maxBytes = 1 << 20;

    struct Outcome
    {
        /** On failure, what the file is, as a clause that follows the file's name:
            "is not an Ondravell saved state". */
        juce::Result result = juce::Result::ok();

        /** For a bank of programs, a clause saying which of them was taken and why. */
        juce::String note;
    };

    /** Applies the file's contents to the parameters, notifying the host for each of
        them. Changes nothing if the contents are refused. */
    Outcome apply (const juce::MemoryBlock& contents, const juce::Array<juce::AudioProcessorParameter*>& parameters);

    /** Reads the file (refusing one over maxBytes) and applies it. */
    Outcome load (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters);
}
