#pragma once

#include "../../parameters/ParameterTable.h"

#include <cstdint>

//==============================================================================
/**
    The LV2 plug-in's ports, in index order: two audio inputs, two audio outputs,
    then one control input per parameter in the parameter table's host order,
    with the host's free-wheeling and enable switches at indices 7 and 8.

    Those two sit where the 1.0.0 bundle had them: hosts that restore a saved
    session's controls by index (Ardour does) then hand their old values to the
    same switches, not to two of the parameters. The description the build
    writes and the running plug-in both read this, so an index in a host's saved
    session always means the same port.
*/
namespace Lv2Ports
{
    constexpr uint32_t numAudioChannels = 2;

    constexpr uint32_t firstAudioInput  = 0;
    constexpr uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;
    constexpr uint32_t firstControl     = firstAudioOutput + numAudioChannels;
    constexpr uint32_t numControls      = ParameterTable::numParameters;

    constexpr uint32_t freeWheeling     = 7;
    constexpr uint32_t enabled          = 8;
    constexpr uint32_t numSwitches      = 2;
    constexpr uint32_t numPorts         = firstControl + numControls + numSwitches;

    constexpr bool isSwitch (uint32_t port) noexcept          { return port == freeWheeling || port == enabled; }

    constexpr bool isControl (uint32_t port) noexcept
    {
        return port >= firstControl && port < numPorts && ! isSwitch (port);
    }

    constexpr int parameterIndex (uint32_t port) noexcept
    {
        return (int) (port - firstControl - (port > enabled ? numSwitches : 0));
    }

    constexpr uint32_t controlPort (int parameter) noexcept
    {
        const auto port = firstControl + (uint32_t) parameter;
        return port >= freeWheeling ? port + numSwitches : port;
    }

    static_assert (freeWheeling > firstControl && enabled == freeWheeling + 1, "the switches sit together among the controls");
    static_assert (parameterIndex (controlPort (0)) == 0 && controlPort (3) == enabled + 1
                    && parameterIndex (controlPort ((int) numControls - 1)) == (int) numControls - 1
                    && controlPort ((int) numControls - 1) == numPorts - 1,
                   "every parameter has a port of its own, in host order");
}

//==============================================================================
/** The URIs the plug-in is known by, and the keys of its saved state.

    The plug-in's URI is the wrapper's own, ONDRAVELL_LV2_URI: CMakeLists.txt sets it
    once (ondravell_lv2_uri) for this wrapper, the description generator and the
    tests. JUCE's JucePlugin_LV2URI belongs to JUCE's LV2 wrapper, which is not built.
*/
namespace Lv2Uris
{
    constexpr const char* plugin = ONDRAVELL_LV2_URI;
    constexpr const char* ui     = ONDRAVELL_LV2_URI "#ui";

    /** The plug-in's state blob, as a chunk of bytes. */
    constexpr const char* stateBlob = ONDRAVELL_LV2_URI "#state";

    /** What the 1.0.0 bundle (JUCE's own LV2 wrapper) saved: the same blob in JUCE's
        base-64 text form. Restoring still reads it, so older sessions reopen. */
    constexpr const char* legacyStateString = ONDRAVELL_LV2_URI ":StateString";
}
