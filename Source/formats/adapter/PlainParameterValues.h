#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    A parameter's value in its plain units (ms, Hz, dB, the fraction behind a %),
    as our own wrappers hand it to hosts and take it from them, through each
    parameter class's own mapping.
*/
namespace PlainParameterValues
{
    /** The plain value the parameter holds now. */
    double plainValue (const juce::AudioProcessorParameter&) noexcept;

    /** The normalised value of a plain value, for that parameter: the linear ones keep
        values beyond the knob's range and non-finite ones for the chain to judge, the
        logarithmic ones limit. */
    float normalisedValue (const juce::AudioProcessorParameter&, double plain) noexcept;

    /** The plain value of a normalised one, for that parameter. */
    double plainValueOf (const juce::AudioProcessorParameter&, float normalised) noexcept;
}
