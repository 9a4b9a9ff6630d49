#include "ParameterTable.h"

std::unique_ptr<CustomAudioParameterGeneral> ParameterTable::create (const Entry& entry, std::function<void()> callback)
{
    if (entry.scale == Scale::logarithmic)
        return std::make_unique<CustomAudioParameterDoubleLog> (entry.id, entry.name,
                                                                entry.minValue, entry.maxValue,
                                                                entry.defaultValue, entry.initialValue,
                                                                entry.textDecimals(), std::move (callback), entry.label);

    // A linear parameter keeps its numbers in single precision.
    return std::make_unique<CustomAudioParameterFloat> (entry.id, entry.name,
                                                        (float) entry.minValue, (float) entry.maxValue,
                                                        (float) entry.defaultValue, (float) entry.initialValue,
                                                        entry.textDecimals(), std::move (callback), entry.label);
}

double ParameterTable::plainValue (const juce::AudioProcessorParameter& parameter, const Entry& entry) noexcept
{
    // create() made the class from the row's scale, so the row says which one this is;
    // the audio thread reads through here, so no dynamic_cast.
    if (entry.scale == Scale::logarithmic)
        return static_cast<const CustomAudioParameterDoubleLog&> (parameter).value.get();

    return (double) static_cast<const CustomAudioParameterFloat&> (parameter).value.get();
}
