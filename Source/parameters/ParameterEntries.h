#pragma once

#include <array>

//==============================================================================
/**
    The plug-in's twelve parameters, one row each, in host-index order: everything
    that the processor, the chain's limits, the formats' descriptions, the tools,
    the tests and the README know of a parameter comes from its row.

    A row's place is its host index. The order, the ids and the ranges are part of
    every saved project and every host's automation: rows are only ever appended.

    The columns:
    - index: the name the code knows the parameter by (ParameterTable::Index);
    - id: the string id hosts save, the LV2 port symbol, the renderer's --set name;
    - name: what hosts show;
    - scale: linear (a CustomAudioParameterFloat) or logarithmic (a
      CustomAudioParameterDoubleLog);
    - minimum, maximum: the plain range; default: what a reset returns to;
      initial: where a new instance starts;
    - unit: the plain value's unit (its label, and its LV2 unit where it has one);
    - what it sets: the README's words for a user.

    A header without JUCE, so that the factory bank's reader, the editor's layout,
    the artwork tool and the tests that load the built binaries from outside read
    these very rows without the plug-in's classes.
*/
#define ONDRAVELL_PARAMETER_ROWS(ROW) \
    /*   index     id           name         scale        minimum  maximum  default  initial  unit          what it sets */ \
    ROW (attack,   "ATTACK",    "Attack",    linear,         0.01,   100.0,     8.0,     8.0,  milliseconds, "how fast the rattle rises with each hit (ms)") \
    ROW (release,  "RELEASE",   "Release",   linear,         0.01,  1000.0,    80.0,    80.0,  milliseconds, "how long it takes to die away after the hit (ms)") \
    ROW (lpPre,    "LP_PRE",    "LP Pre",    logarithmic,   10.0,  20000.0,   100.0,   100.0,  hertz,        "how much of the drums' body drives the rattle (Hz): higher makes the kick and toms answer more") \
    ROW (lpPost,   "LP_POST",   "LP Post",   logarithmic,   10.0,  20000.0,  7000.0,  7000.0,  hertz,        "the rattle's highest frequencies (Hz)") \
    ROW (hpPost,   "HP_POST",   "HP Post",   logarithmic,   10.0,  20000.0,   450.0,   450.0,  hertz,        "the rattle's lowest frequencies (Hz)") \
    ROW (roomSize, "ROOM_SIZE", "Room Size", linear,         0.0,      1.0,     0.0,     0.0,  fraction,     "the size of the room the rattle sounds in") \
    ROW (damping,  "DAMPING",   "Damping",   linear,         0.0,      1.0,     1.0,     1.0,  fraction,     "how dull the room's reflections are") \
    ROW (mix,      "MIX",       "Mix",       linear,         0.0,      1.0,     0.1,     0.1,  fraction,     "how much of that room is heard") \
    ROW (width,    "WIDTH",     "Width",     linear,         0.0,      1.0,     0.0,     0.0,  fraction,     "how wide the room is in stereo") \
    ROW (pan,      "PAN",       "Pan",       linear,         0.0,      1.0,     0.5,     0.5,  none,         "where the rattle sits between left and right") \
    ROW (wet,      "WET",       "Dry/Wet",   linear,         0.0,      1.0,     0.1,     0.1,  fraction,     "rattle against dry drums: a crossfade (above)") \
    /* GAIN starts at +1 dB although its default (what a reset returns to) is 0 dB. */ \
    ROW (gain,     "GAIN",      "Gain",      linear,       -12.0,     12.0,     0.0,     1.0,  decibels,     "the output level (dB)")

namespace ParameterTable
{
    /** The parameters' host indices, in host order: the rows' places. Saved projects
        and automation lanes name parameters by these. */
    enum Index
    {
       #define ONDRAVELL_PARAMETER_INDEX(index, ...) index,
        ONDRAVELL_PARAMETER_ROWS (ONDRAVELL_PARAMETER_INDEX)
       #undef ONDRAVELL_PARAMETER_INDEX
        numParameters
    };

    enum class Scale { linear, logarithmic };

    /** A plain value's unit: the label the parameter shows after its number, and the
        unit an LV2 port declares (in the LV2 units vocabulary, "units:"), where that
        vocabulary has one. */
    struct Unit
    {
        const char* label;
        const char* lv2Unit;
    };

    namespace Units
    {
        constexpr Unit milliseconds { "ms", "units:ms" };
        constexpr Unit hertz        { "Hz", "units:hz" };
        constexpr Unit decibels     { "dB", "units:db" };

        /** A factor of 0 to 1, which hosts have always been shown as "%"; LV2 has no
            unit for a plain factor. */
        constexpr Unit fraction     { "%", nullptr };
        constexpr Unit none         { "", nullptr };
    }

    struct Entry
    {
        const char* id;
        const char* name;
        Scale scale;
        double minValue, maxValue, defaultValue, initialValue;
        const char* label;

        /** The LV2 port's unit, or nullptr for none. */
        const char* lv2Unit;

        /** What the parameter sets, in a user's words (the README's parameter table). */
        const char* description;

        /** How many decimals the parameter's text shows: a logarithmic one spans three
            decades, so it keeps one more. */
        constexpr int textDecimals() const noexcept    { return scale == Scale::logarithmic ? 3 : 2; }
    };

    constexpr std::array<Entry, numParameters> entries
    {{
       #define ONDRAVELL_PARAMETER_ENTRY(index, id, name, scale, minimum, maximum, defaultValue, initialValue, unit, description) \
        { id, name, Scale::scale, minimum, maximum, defaultValue, initialValue, Units::unit.label, Units::unit.lv2Unit, description },
        ONDRAVELL_PARAMETER_ROWS (ONDRAVELL_PARAMETER_ENTRY)
       #undef ONDRAVELL_PARAMETER_ENTRY
    }};

    /** A row the parameter classes can take: a range with room in it (above zero for a
        logarithmic one), and the default and the initial value inside it. */
    constexpr bool isWellFormed (const Entry& entry) noexcept
    {
        const auto inRange = [&entry] (double value) { return entry.minValue <= value && value <= entry.maxValue; };

        return entry.minValue < entry.maxValue
            && (entry.scale == Scale::linear || entry.minValue > 0.0)
            && inRange (entry.defaultValue) && inRange (entry.initialValue);
    }

    constexpr bool allRowsAreWellFormed() noexcept
    {
        for (const auto& entry : entries)
            if (! isWellFormed (entry))
                return false;

        return true;
    }

    static_assert (allRowsAreWellFormed(), "a parameter row's range, default or initial value is one its class cannot take");
}
