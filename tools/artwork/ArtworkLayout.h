#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/EditorLayout.h"

#include <array>

//==============================================================================
inline constexpr int editorWidth  = EditorLayout::width;
inline constexpr int editorHeight = EditorLayout::height;

// The box the wordmark must stay inside: presses on it (grown by a few pixels) open
// the about panel, so no part of the name may spill out of it.
inline const juce::Rectangle<int> wordmarkBox = EditorLayout::wordmark();

struct KnobPosition
{
    const char* label;
    juce::Rectangle<int> bounds;
};

// The names painted under the knobs, in the layout's order.
inline const char* const knobCaptions[EditorLayout::numKnobs] =
{
    "ATTACK", "RELEASE", "GAIN",
    "HIGHPASS", "LOWPASS", "PAN",
    "ROOM SIZE", "ROOM MIX", "MIX",
};

// The editor places its sliders at exactly the layout's rectangles; the film-strip
// frames are copied there unscaled, so the art underneath has to line up to the pixel.
inline const auto knobPositions = []
{
    std::array<KnobPosition, EditorLayout::numKnobs> positions {};

    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = { knobCaptions[i], EditorLayout::knobs[i].bounds() };

    return positions;
}();
