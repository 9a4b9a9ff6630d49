#pragma once

#include "parameters/ParameterEntries.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

//==============================================================================
/** One factory preset: a name, what it does in one line, and every parameter's value
    in its own unit, in host-index order. */
struct FactoryPreset
{
    juce::String name, description;
    std::array<double, ParameterTable::numParameters> values {};
};

/**
    The factory presets, read from the bank file (presets/factory.json) that every
    preset format is generated from. The one reader of that file: the renderer,
    make-presets and the LV2 description generator all take the bank from here, so
    a bank one of them refuses fails the build of every form.

    The file is an object with one array, "presets"; each entry has a "name" (at most
    maxNameLength characters, unique without regard to case), a one-line "description"
    and "values", an object that gives each of the twelve parameter ids a number in
    the parameter's own unit, within its range.
*/
namespace FactoryBank
{
    constexpr int maxNameLength = 24;

    /** The presets of a bank file's text, in the file's order. Throws std::runtime_error
        naming the fault for anything that is not a bank as described above. */
    std::vector<FactoryPreset> parse (const juce::String& jsonText);

    /** The bank compiled into this program from presets/factory.json. */
    const std::vector<FactoryPreset>& builtIn();

    /** The preset with this name, compared without regard to case, or nullptr. */
    const FactoryPreset* find (const std::vector<FactoryPreset>& presets, const juce::String& name);

    /** The value as the shortest text that reads back to the same double. */
    juce::String valueText (double value);

    /** Every parameter as id -> value text, the form --set takes. */
    juce::StringPairArray settingsOf (const FactoryPreset& preset);
}
