#pragma once

#include <juce_graphics/juce_graphics.h>

#include "plugin/editor/EditorLayout.h"

#include <array>

//==============================================================================
struct KnobPosition
{
    const char* label;
    juce::Rectangle<int> bounds;
};

// The editor places its sliders at exactly the layout's rectangles; the film-strip
// frames are copied there unscaled, so the art underneath has to line up to the pixel.
inline const auto knobPositions = []
{
    std::array<KnobPosition, EditorLayout::numKnobs> positions {};

    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = { EditorLayout::knobs[i].caption, EditorLayout::knobs[i].bounds() };

    return positions;
}();
