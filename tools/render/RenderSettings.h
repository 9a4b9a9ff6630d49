#pragma once

#include "plugin/PluginProcessor.h"

//==============================================================================
/**
    The settings a run gives every processor it makes: a saved state, if one was
    named (the plug-in's own, or a VST 2.4 program or bank of it), and then each
    --set in turn. The state file is read once, so that every
    file of a batch starts from the same bytes.
*/
class RenderSettings
{
public:
    /** Reads the state file (none if it is juce::File()). Throws RenderError if it is
        missing, unreadable or too large to be a saved state. */
    RenderSettings (const juce::File& stateFile, const juce::StringPairArray& settings);

    /** Applies the state and then every --set. Throws RenderError for a state that is
        not ours and for a setting the processor refuses. Returns a line to show when
        the state file needs one (which program of a bank was taken), else nothing. */
    juce::String applyTo (OndravellAudioProcessor& processor) const;

private:
    juce::File stateFile;
    juce::MemoryBlock state;
    juce::StringPairArray settings;
};
