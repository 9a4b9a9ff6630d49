#pragma once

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

    struct Knob
    {
        /** The slider's component name. */
        const char* name;
        KnobSize size;
        int x, y, side;

        juce::Rectangle<int> bounds() const    { return { x, y, side, side }; }
    };

    constexpr int numKnobs = 9;

    /** The knobs in the editor's order: three rows of three, the big ones on top.
        Note the two easily confused names: "roommix" is the reverb's mix and "mix"
        the final dry/wet blend. */
    constexpr std::array<Knob, numKnobs> knobs
    {{
        { "attack",   KnobSize::big,    77, 142, 81 },
        { "release",  KnobSize::big,   204, 141, 81 },
        { "gain",     KnobSize::big,   331, 142, 81 },
        { "highpass", KnobSize::mid,    82, 246, 72 },
        { "lowpass",  KnobSize::mid,   208, 246, 72 },
        { "pan",      KnobSize::mid,   335, 247, 72 },
        { "roomsize", KnobSize::small,  93, 349, 48 },
        { "roommix",  KnobSize::small, 220, 349, 48 },
        { "mix",      KnobSize::small, 347, 350, 48 },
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
