#pragma once

#include "parameters/ParameterEntries.h"

#include <cstdint>

//==============================================================================
/**
    The LV2 plug-in's ports, in index order: two audio inputs, two audio outputs,
    one control input per parameter in the parameter table's host order with two
    event (atom sequence) ports at indices 7 and 8 among them, then two control
    outputs: the level of the rattle the plug-in adds (a meter a host's generic
    controls can show) and the latency (always 0).

    The twelve control inputs are all a user can set: no host switch (enable,
    free-wheeling) is among them, since hosts that do not know those switches show
    them as controls and leave them at a value of their own (0 bypasses).

    Indices 7 and 8 are where the 1.0.0 bundle had those two switches. A host that
    restores an old session's controls by index (Ardour does) must find no control
    there, or it hands the switches' old values (0 and 1) to two of the parameters;
    and hosts that take values by position (ecasound's -elv2:URI,values) count every
    control port, outputs too. Event ports are neither: an input the plug-in reads
    nothing from and an output it leaves empty, both optional to connect. The
    description the build writes and the running plug-in both read this, so an
    index in a host's saved session always means the same port. It needs nothing
    of JUCE, so the tests that load the built binary from outside lay out their
    ports from it too.
*/
namespace Lv2Ports
{
    constexpr uint32_t numAudioChannels = 2;

    constexpr uint32_t firstAudioInput  = 0;
    constexpr uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;
    constexpr uint32_t firstControl     = firstAudioOutput + numAudioChannels;
    constexpr uint32_t numControls      = ParameterTable::numParameters;

    constexpr uint32_t eventsIn         = 7;
    constexpr uint32_t eventsOut        = 8;
    constexpr uint32_t numEventPorts    = 2;

    constexpr uint32_t rattleLevel      = firstControl + numControls + numEventPorts;
    constexpr uint32_t latency          = rattleLevel + 1;
    constexpr uint32_t numPorts         = latency + 1;

    /** The meter's range in dB: what it shows below the floor is the floor. */
    constexpr float rattleLevelFloorDecibels   = -80.0f;
    constexpr float rattleLevelCeilingDecibels = 12.0f;

    constexpr bool isEvents (uint32_t port) noexcept          { return port == eventsIn || port == eventsOut; }
    constexpr bool isReadout (uint32_t port) noexcept         { return port == rattleLevel || port == latency; }

    constexpr bool isControl (uint32_t port) noexcept
    {
        return port >= firstControl && port < rattleLevel && ! isEvents (port);
    }

    constexpr int parameterIndex (uint32_t port) noexcept
    {
        return (int) (port - firstControl - (port > eventsOut ? numEventPorts : 0));
    }

    constexpr uint32_t controlPort (int parameter) noexcept
    {
        const auto port = firstControl + (uint32_t) parameter;
        return port >= eventsIn ? port + numEventPorts : port;
    }

    static_assert (eventsIn > firstControl && eventsOut == eventsIn + 1, "the event ports sit together among the controls");
    static_assert (parameterIndex (controlPort (0)) == 0 && controlPort (3) == eventsOut + 1
                    && parameterIndex (controlPort ((int) numControls - 1)) == (int) numControls - 1
                    && controlPort ((int) numControls - 1) == rattleLevel - 1,
                   "every parameter has a port of its own, in host order, before the readouts");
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

    /** Ours alone, not in any description: what the UI's extension_data answers with
        the copy's Lv2OtherCopyUi::OwnerLookup, so that one loaded copy of the binary
        can ask another whether an instance is its own. */
    constexpr const char* ownerLookup = ONDRAVELL_LV2_URI "#ownerLookup";

    /** The plug-in's state blob, as a chunk of bytes. */
    constexpr const char* stateBlob = ONDRAVELL_LV2_URI "#state";

    /** What the 1.0.0 bundle (JUCE's own LV2 wrapper) saved: the same blob in JUCE's
        base-64 text form. Restoring still reads it, so older sessions reopen. */
    constexpr const char* legacyStateString = ONDRAVELL_LV2_URI ":StateString";
}
