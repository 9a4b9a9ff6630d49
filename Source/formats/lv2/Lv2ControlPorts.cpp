/*
 * Hands the host's LV2 control values to the processor's parameters. connect() stores where a
 * port's value lives, and applyChanges() reads those locations and sets a parameter only where the
 * bits differ from the ones last seen. The seen flags and bits are what the methods share:
 * connect() clears a flag to force a fresh read, and takeCurrentValuesAsSeen() fills both without
 * setting a parameter.
 */
#include "Lv2ControlPorts.h"
#include "formats/adapter/PlainParameterValues.h"

#include <cmath>
#include <cstring>

Lv2ControlPorts::Lv2ControlPorts (juce::AudioProcessor& processorToControl)
    : processor (processorToControl)
{
}

void Lv2ControlPorts::connect (int parameter, const float* location) noexcept
{
    if (parameter < 0 || parameter >= (int) locations.size())
        return;

    // A port moved to another location is read afresh, whatever it held before.
    if (locations[(size_t) parameter] != location)
        seen[(size_t) parameter] = false;

    locations[(size_t) parameter] = location;
}

uint32_t Lv2ControlPorts::bitsOf (float value) noexcept
{
    // Compared as bits: a NaN is then equal to itself, and is handed on once.
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

void Lv2ControlPorts::applyChanges() noexcept
{
    if (! heardFromHost)
    {
        // Set before the test, so the zero check is made at the first run only; zeros in a later
        // run are changes like any other.
        heardFromHost = true;

        if (allConnectedPortsHoldZero())
        {
            takeCurrentValuesAsSeen();
            return;
        }
    }

    const auto& parameters = processor.getParameters();

    for (size_t index = 0; index < locations.size(); ++index)
    {
        if (locations[index] == nullptr)
            continue;

        const auto value = *locations[index];
        const auto bits = bitsOf (value);

        if (seen[index] && bits == seenBits[index])
            continue;

        seen[index] = true;
        seenBits[index] = bits;

        auto* parameter = parameters[(int) index];
        // Plain setValue() does not tell the processor's listeners, so a value that came from the
        // host is not announced back to it.
        parameter->setValue (normalisedValue (*parameter, value));
    }
}

bool Lv2ControlPorts::allConnectedPortsHoldZero() const noexcept
{
    auto connected = 0;

    for (auto* location : locations)
    {
        if (location == nullptr)
            continue;

        // Tested as bits, so -0.0 counts as a value the host has set.
        if (bitsOf (*location) != 0)
            return false;

        ++connected;
    }

    // With nothing connected the answer is false, and applyChanges() goes on to a loop that skips
    // each port.
    return connected > 0;
}

void Lv2ControlPorts::takeCurrentValuesAsSeen() noexcept
{
    for (size_t index = 0; index < locations.size(); ++index)
    {
        if (locations[index] == nullptr)
            continue;

        seen[index] = true;
        seenBits[index] = bitsOf (*locations[index]);
    }
}

float Lv2ControlPorts::plainValue (const juce::AudioProcessorParameter& parameter) noexcept
{
    return (float) PlainParameterValues::plainValue (parameter);
}

float Lv2ControlPorts::normalisedValue (const juce::AudioProcessorParameter& parameter, float plain) noexcept
{
    return PlainParameterValues::normalisedValue (parameter, (double) plain);
}

bool Lv2ControlPorts::holdsPortValue (const juce::AudioProcessorParameter& parameter, float plain) noexcept
{
    const auto held = plainValue (parameter);

    if (bitsOf (held) == bitsOf (plain))
        return true;

    // Normalised 0.5 and 0.500004 count as the same; 0.5 and 0.50002 do not.
    return std::abs (normalisedValue (parameter, held) - normalisedValue (parameter, plain)) <= sameValueTolerance;
}
