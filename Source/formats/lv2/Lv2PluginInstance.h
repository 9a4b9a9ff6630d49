#pragma once

#include "formats/adapter/HostedProcessor.h"
#include "Lv2ControlPorts.h"
#include "Lv2RattleMeter.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

//==============================================================================
/**
    One instance of the plug-in as an LV2 host sees it: the processor, its ports
    and its saved state.

    Everything run() touches is sized when the host instantiates or activates
    the instance; run() itself allocates nothing, takes no lock and does no I/O.
    Blocks of any length are processed in pieces of the prepared size, through
    a buffer of the instance's own, so that in-place, separate and unconnected
    audio ports all work. Bypassing is the host's: there is no switch to set. The
    event input is read by nothing; the event output is left an empty sequence.
*/
class Lv2PluginInstance
{
public:
    Lv2PluginInstance (double sampleRate, const LV2_Feature* const* features);

    void connectPort (uint32_t port, void* location) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status saveState (LV2_State_Store_Function, LV2_State_Handle);
    LV2_State_Status restoreState (LV2_State_Retrieve_Function, LV2_State_Handle);

    juce::AudioProcessor& getProcessor() noexcept   { return hosted.getProcessor(); }

    /** The block length prepared when the host does not say: any longer block is
        processed in pieces of this length. */
    static constexpr int defaultBlockLength = 4096;

private:
    int blockLengthFrom (const LV2_Feature* const* features) const;
    uint32_t map (const char* uri) const;
    void writeEmptyEvents() noexcept;

    HostedProcessor hosted { juce::AudioProcessor::wrapperType_LV2 };
    juce::AudioProcessor& processor { hosted.getProcessor() };

    const double sampleRate;
    const LV2_URID_Map* uridMap = nullptr;
    const int blockLength;

    Lv2ControlPorts controls { processor };

    // The state's keys and types, mapped while the instance is made.
    struct Urids
    {
        uint32_t stateBlob = 0, legacyStateString = 0, atomChunk = 0, atomString = 0, atomInt = 0, atomSequence = 0;
    } urids;

    std::array<const float*, Lv2Ports::numAudioChannels> inputs {};
    std::array<float*, Lv2Ports::numAudioChannels> outputs {};
    LV2_Atom_Sequence* eventsOutput = nullptr;
    float* rattleLevelOutput = nullptr;
    float* latencyOutput = nullptr;
    Lv2RattleMeter rattleMeter;

    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> workView;

    JUCE_DECLARE_NON_COPYABLE (Lv2PluginInstance)
};
