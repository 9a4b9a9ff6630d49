#pragma once

#include "../../parameters/ParameterTable.h"

#include <cstdint>

//==============================================================================
/**
    The LV2 plug-in's ports, in index order: two audio inputs, two audio outputs,
    then one control input per parameter in the parameter table's host order.

    The description the build writes and the running plug-in both read this, so
    an index in a host's saved session always means the same port.
*/
namespace Lv2Ports
{
    constexpr uint32_t numAudioChannels = 2;

    constexpr uint32_t firstAudioInput  = 0;
    constexpr uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;
    constexpr uint32_t firstControl     = firstAudioOutput + numAudioChannels;
    constexpr uint32_t numControls      = ParameterTable::numParameters;
    constexpr uint32_t numPorts         = firstControl + numControls;

    constexpr bool isControl (uint32_t port) noexcept        { return port >= firstControl && port < numPorts; }
    constexpr int parameterIndex (uint32_t port) noexcept    { return (int) (port - firstControl); }
    constexpr uint32_t controlPort (int parameter) noexcept  { return firstControl + (uint32_t) parameter; }
}

//==============================================================================
/** The URIs the plug-in is known by, and the keys of its saved state. */
namespace Lv2Uris
{
    constexpr const char* plugin = JucePlugin_LV2URI;
    constexpr const char* ui     = JucePlugin_LV2URI "#ui";

    /** The plug-in's state blob, as a chunk of bytes. */
    constexpr const char* stateBlob = JucePlugin_LV2URI "#state";

    /** What the 1.0.0 bundle (JUCE's own LV2 wrapper) saved: the same blob in JUCE's
        base-64 text form. Restoring still reads it, so older sessions reopen. */
    constexpr const char* legacyStateString = JucePlugin_LV2URI ":StateString";
}
