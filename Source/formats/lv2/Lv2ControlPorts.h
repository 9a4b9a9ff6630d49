#pragma once

#include "Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

//==============================================================================
/**
    The twelve control input ports and the parameters behind them.

    The host owns the ports' values and may write them at any time between two
    calls of run(); at the start of each call the values that changed since the
    last one are handed to their parameters (plain to normalised through each
    parameter's own mapping), so the chain's rules for unsafe values stay where
    they are. A port that is not connected leaves its parameter alone.
*/
class Lv2ControlPorts
{
public:
    explicit Lv2ControlPorts (juce::AudioProcessor&);

    void connect (int parameter, const float* location) noexcept;

    /** Hands every changed port value to its parameter; allocates and locks nothing. */
    void applyChanges() noexcept;

    /** After a saved state was restored its values rule: the ports' present values
        count as seen, and only a later change of a port overrides a parameter. */
    void takeCurrentValuesAsSeen() noexcept;

    /** A parameter's plain value, as a control port carries it. */
    static float plainValue (const juce::AudioProcessorParameter&) noexcept;

    /** The normalised value of a plain port value, for that parameter. */
    static float normalisedValue (const juce::AudioProcessorParameter&, float plain) noexcept;

private:
    static uint32_t bitsOf (float value) noexcept;

    juce::AudioProcessor& processor;
    std::array<const float*, Lv2Ports::numControls> locations {};
    std::array<uint32_t, Lv2Ports::numControls> seenBits {};
    std::array<bool, Lv2Ports::numControls> seen {};
};
