/*
 * Converts between a parameter's plain and normalised values by asking its concrete class at run
 * time. Each function tests for the linear float class first, then the logarithmic double class,
 * and otherwise takes the normalised value as the plain one. A further parameter class with a
 * range of its own needs a branch in all three.
 */
#include "PlainParameterValues.h"
#include "plugin/parameters/CustomAudioParameters.h"

double PlainParameterValues::plainValue (const juce::AudioProcessorParameter& parameter) noexcept
{
    if (auto* linear = dynamic_cast<const CustomAudioParameterFloat*> (&parameter))
        return (double) linear->value.get();

    if (auto* logarithmic = dynamic_cast<const CustomAudioParameterDoubleLog*> (&parameter))
        return logarithmic->value.get();

    return (double) parameter.getValue();
}

float PlainParameterValues::normalisedValue (const juce::AudioProcessorParameter& parameter, double plain) noexcept
{
    // The host's double is narrowed to float before the mapping, so digits beyond float precision
    // end here.
    if (auto* linear = dynamic_cast<const CustomAudioParameterFloat*> (&parameter))
        return linear->convertTo0to1 ((float) plain);

    if (auto* logarithmic = dynamic_cast<const CustomAudioParameterDoubleLog*> (&parameter))
        return (float) logarithmic->toNormalised (plain);

    return (float) plain;
}

double PlainParameterValues::plainValueOf (const juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    if (auto* linear = dynamic_cast<const CustomAudioParameterFloat*> (&parameter))
        return (double) linear->convertFrom0to1 (normalised);

    if (auto* logarithmic = dynamic_cast<const CustomAudioParameterDoubleLog*> (&parameter))
        return logarithmic->toPlain ((double) normalised);

    return (double) normalised;
}
