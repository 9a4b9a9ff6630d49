#pragma once

#include "CustomAudioParameters.h"
#include "parameters/ParameterEntries.h"

#include <functional>
#include <memory>

//==============================================================================
/** The parameter table's rows (ParameterEntries.h) made into the plug-in's
    parameter objects, and read back. */
namespace ParameterTable
{
    /** The parameter an entry describes; callback runs on every change of its value. */
    std::unique_ptr<CustomAudioParameterGeneral> create (const Entry&, std::function<void()> callback);

    /** The plain value a parameter that create() made for this row holds now, as it
        holds it (a linear one in single precision): no mapping, no limiting. */
    double plainValue (const juce::AudioProcessorParameter&, const Entry&) noexcept;
}
