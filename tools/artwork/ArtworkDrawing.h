#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
namespace Palette
{
    inline const juce::Colour accent       { 0xffe4a047 };   // warm amber
    inline const juce::Colour accentDim    { 0xff9c6a2c };
    inline const juce::Colour labelText    { 0xffcfcac0 };
    inline const juce::Colour majorTick    { 0xffa29e95 };
    inline const juce::Colour minorTick    { 0xff65625c };
    inline const juce::Colour knobSkirtTop { 0xff4d4e53 };
    inline const juce::Colour knobSkirtLow { 0xff0f1012 };
    inline const juce::Colour capDark      { 0xff26272b };
    inline const juce::Colour capLight     { 0xff76787e };
}

inline constexpr int numFrames = 128;

/** Pointer angle of a strip frame, in radians clockwise from straight up. */
inline float frameAngle (int frame)
{
    return juce::degreesToRadians (-135.0f + 270.0f * (float) frame / (float) (numFrames - 1));
}

inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

/** Makes everything drawn through g afterwards come out `scale` times larger, so that
    one drawing, written in design pixels, serves every resolution. */
inline void drawAtScale (juce::Graphics& g, int scale)
{
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}

/** Draws a picture that was itself rendered at the scale of g pixel for pixel, with its
    top left corner at a position in design pixels: enlarging it would blur it. */
inline void drawPixelForPixel (juce::Graphics& g, const juce::Image& picture, juce::Point<int> topLeft, int scale)
{
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / (float) scale)
                                         .translated ((float) topLeft.x, (float) topLeft.y));
}
