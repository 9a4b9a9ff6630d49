#pragma once

#include "ParameterIndex.h"

#include <array>

//==============================================================================
/**
    The plug-in's twelve parameters as hosts see them, in host-index order.

    The order, the ids and the ranges are part of every saved project and every
    host's automation: entries are only ever appended.

    A header without JUCE, like ParameterIndex.h, so that the factory bank's reader
    checks a preset against these very ranges without the plug-in's classes.
*/
namespace ParameterTable
{
    /** A linear parameter is a CustomAudioParameterFloat, a logarithmic one a
        CustomAudioParameterDoubleLog. */
    enum class Scale { linear, logarithmic };

    struct Entry
    {
        const char* id;
        const char* name;
        Scale scale;
        double minValue, maxValue, defaultValue, initialValue;
        const char* label;
    };

    // GAIN starts at +1 dB although its default (what a reset returns to) is 0 dB.
    constexpr std::array<Entry, numParameters> entries
    {{
        { "ATTACK",    "Attack",    Scale::linear,       0.01,   100.0,    8.0,    8.0,  "ms" },
        { "RELEASE",   "Release",   Scale::linear,       0.01,  1000.0,   80.0,   80.0,  "ms" },
        { "LP_PRE",    "LP Pre",    Scale::logarithmic, 10.0, 20000.0,  100.0,  100.0,  "Hz" },
        { "LP_POST",   "LP Post",   Scale::logarithmic, 10.0, 20000.0, 7000.0, 7000.0,  "Hz" },
        { "HP_POST",   "HP Post",   Scale::logarithmic, 10.0, 20000.0,  450.0,  450.0,  "Hz" },
        { "ROOM_SIZE", "Room Size", Scale::linear,       0.0,      1.0,    0.0,    0.0,  "%" },
        { "DAMPING",   "Damping",   Scale::linear,       0.0,      1.0,    1.0,    1.0,  "%" },
        { "MIX",       "Mix",       Scale::linear,       0.0,      1.0,    0.1,    0.1,  "%" },
        { "WIDTH",     "Width",     Scale::linear,       0.0,      1.0,    0.0,    0.0,  "%" },
        { "PAN",       "Pan",       Scale::linear,       0.0,      1.0,    0.5,    0.5,  "" },
        { "WET",       "Dry/Wet",   Scale::linear,       0.0,      1.0,    0.1,    0.1,  "%" },
        { "GAIN",      "Gain",      Scale::linear,     -12.0,     12.0,    0.0,    1.0,  "dB" },
    }};
}
