#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <utility>

/** Largest difference of any channel of two pixels. */
inline int pixelDifference (juce::Colour a, juce::Colour b)
{
    const auto pa = a.getPixelARGB();
    const auto pb = b.getPixelARGB();
    int worst = 0;

    for (auto [ca, cb] : { std::pair<int, int> { pa.getAlpha(), pb.getAlpha() }, { pa.getRed(), pb.getRed() },
                           { pa.getGreen(), pb.getGreen() }, { pa.getBlue(), pb.getBlue() } })
        worst = juce::jmax (worst, std::abs (ca - cb));

    return worst;
}

/** Largest difference of any channel of any pixel; both images must have the same size. */
inline int maxPixelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);
    int worst = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            worst = juce::jmax (worst, pixelDifference (pixelsA.getPixelColour (x, y), pixelsB.getPixelColour (x, y)));

    return worst;
}

/** A copy in ARGB with the areas blanked out, so that a comparison skips them. */
inline juce::Image withAreasCleared (const juce::Image& image, const juce::RectangleList<int>& areas)
{
    auto copy = image.convertedToFormat (juce::Image::ARGB).createCopy();

    for (const auto& area : areas)
        copy.clear (area);

    return copy;
}

/** The component as a screen with `scale` physical pixels per logical pixel shows it. */
inline juce::Image snapshotOf (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
