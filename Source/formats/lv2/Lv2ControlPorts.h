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

    Where every connected port holds 0 at the first run, the host has set nothing:
    ecasound fills every control a user leaves out with 0, whatever the default,
    and three of the twelve cannot even be 0 (the cut-offs start at 10 Hz). The
    parameters then keep the defaults they started with, until a port changes.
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

    /** A parameter's plain value, as a control port carries it (PlainParameterValues,
        in a port's single precision). */
    static float plainValue (const juce::AudioProcessorParameter&) noexcept;

    /** The normalised value of a plain port value, for that parameter. */
    static float normalisedValue (const juce::AudioProcessorParameter&, float plain) noexcept;

    /** True where the parameter already holds what this port value would set: the two
        are compared in the parameter's normalised space, so that the rounding of its
        own mapping (450 Hz stored as 450.000031) counts as no change. */
    static bool holdsPortValue (const juce::AudioProcessorParameter&, float plain) noexcept;

    /** How far apart two normalised values may be and still count as the same: a
        thousandth of a knob's step, far below what any host displays. */
    static constexpr float sameValueTolerance = 1.0e-5f;

private:
    static uint32_t bitsOf (float value) noexcept;
    bool allConnectedPortsHoldZero() const noexcept;

    juce::AudioProcessor& processor;
    std::array<const float*, Lv2Ports::numControls> locations {};
    std::array<uint32_t, Lv2Ports::numControls> seenBits {};
    std::array<bool, Lv2Ports::numControls> seen {};
    bool heardFromHost = false;
};
