#include "ParameterTable.h"

std::unique_ptr<CustomAudioParameterGeneral> ParameterTable::create (const Entry& entry, std::function<void()> callback)
{
    if (entry.scale == Scale::logarithmic)
        return std::make_unique<CustomAudioParameterDoubleLog> (entry.id, entry.name,
                                                                entry.minValue, entry.maxValue,
                                                                entry.defaultValue, entry.initialValue,
                                                                std::move (callback), entry.label);

    // A linear parameter keeps its numbers in single precision.
    return std::make_unique<CustomAudioParameterFloat> (entry.id, entry.name,
                                                        (float) entry.minValue, (float) entry.maxValue,
                                                        (float) entry.defaultValue, (float) entry.initialValue,
                                                        std::move (callback), entry.label);
}
