#pragma once

#include "PluginProcessor.h"

/** Placeholder window until the artwork-based editor lands. */
class OndravellAudioProcessorEditor  : public juce::GenericAudioProcessorEditor
{
public:
    explicit OndravellAudioProcessorEditor (OndravellAudioProcessor& p) : juce::GenericAudioProcessorEditor (p) {}
};
