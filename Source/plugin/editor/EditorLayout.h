#pragma once

#include "parameters/ParameterEntries.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

//==============================================================================
/**
    Where everything sits in the plug-in window, in logical pixels.

    The editor places its components here, and the artwork tool paints the
    background art from the same numbers: a knob's film-strip frames are drawn
    unscaled over the resting knob in the art, so both have to agree to the pixel.
*/
namespace EditorLayout
{
    /** The fixed window; nothing in it scales. */
    constexpr int width  = 486;
    constexpr int height = 465;

    inline juce::Rectangle<int> window()    { return { 0, 0, width, height }; }

    //==============================================================================
    /** Which of the three film strips a knob is drawn from. */
    enum class KnobSize { big, mid, small };

    /** One knob: where it sits and how it looks, what the art writes under it, and
        which parameter it drives and how. */
    struct Knob
    {
        /** The slider's component name. */
        const char* name;

        /** The name painted under the knob in the background art. */
        const char* caption;

        KnobSize size;
        int x, y, side;

        ParameterTable::Index parameter;

        /** Pixels of drag from one end of the range to the other, and the knob's step
            in normalised units (0 for none). */
        int dragDistance;
        double interval;

        juce::Rectangle<int> bounds() const    { return { x, y, side, side }; }
    };

    constexpr int numKnobs = 9;

    /** The knobs in the editor's order: three rows of three, the big ones on top.
        Note the two easily confused names: "roommix" is the reverb's mix and "mix"
        the final dry/wet blend. */
    constexpr std::array<Knob, numKnobs> knobs
    {{
        { "attack",   "ATTACK",    KnobSize::big,    77, 142, 81, ParameterTable::attack,   500, 0.0  },
        { "release",  "RELEASE",   KnobSize::big,   204, 141, 81, ParameterTable::release,  500, 0.01 },
        { "gain",     "GAIN",      KnobSize::big,   331, 142, 81, ParameterTable::gain,     500, 0.01 },
        { "highpass", "HIGHPASS",  KnobSize::mid,    82, 246, 72, ParameterTable::hpPost,   450, 0.01 },
        { "lowpass",  "LOWPASS",   KnobSize::mid,   208, 246, 72, ParameterTable::lpPost,   450, 0.01 },
        { "pan",      "PAN",       KnobSize::mid,   335, 247, 72, ParameterTable::pan,      450, 0.01 },
        { "roomsize", "ROOM SIZE", KnobSize::small,  93, 349, 48, ParameterTable::roomSize, 400, 0.01 },
        { "roommix",  "ROOM MIX",  KnobSize::small, 220, 349, 48, ParameterTable::mix,      400, 0.01 },
        { "mix",      "MIX",       KnobSize::small, 347, 350, 48, ParameterTable::wet,      400, 0.01 },
    }};

    //==============================================================================
    /** The box the product name is painted inside. */
    inline juce::Rectangle<int> wordmark()    { return { 134, 30, 219, 25 }; }

    /** A press here shows the about card: the name's box with a small margin, so that
        a click on the edge of a letter still counts. */
    inline juce::Rectangle<int> logoArea()    { return wordmark().expanded (5); }

    /** The about card, centred under the name. */
    constexpr int aboutCardWidth  = 323;
    constexpr int aboutCardHeight = 200;

    inline juce::Rectangle<int> aboutCard()   { return { 81, 120, aboutCardWidth, aboutCardHeight }; }
}
