#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ArtworkLayout.h"
#include "DejaVuFonts.h"
#include "KnobPainter.h"

//==============================================================================
/** The editor face: wordmark, the two recessed groups with their headings, and at
    every slider position the resting knob, its shadow, its scale and its name. */
class BackgroundPainter
{
public:
    explicit BackgroundPainter (const DejaVuFonts& fontsToUse) : fonts (fontsToUse) {}

    /** The face at `scale` pixels per design pixel, with a wordmark layer rendered at
        the same scale. */
    juce::Image render (const juce::Image& wordmark, int scale) const;

    /** The wordmark on a transparent layer of its own, so that its extent can be
        checked against the box it has to stay in. */
    juce::Image renderWordmark (int scale) const;

private:
    static float tickGap (int size)            { return size > 60 ? 3.0f : 2.5f; }
    static float majorTickLength (int size)    { return size > 75 ? 5.0f : (size > 60 ? 4.5f : 4.0f); }

    void paintTopLight (juce::Graphics& g) const;
    void paintGroup (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& heading) const;
    void paintKnobPosition (juce::Graphics& g, const KnobPosition& knob, int scale) const;

    static constexpr float shadowOpacity = 0.7f;

    /** A blurred shadow of a path. The blur works on whole device pixels, so at a larger
        scale it is made at that scale on a layer of its own rather than enlarged. */
    static void paintShadow (juce::Graphics& g, const juce::Path& path, int radius, juce::Point<int> offset, int scale);

    static void paintScale (juce::Graphics& g, juce::Point<float> centre, int size);
    static void paintAccentRule (juce::Graphics& g);
    static void paintScrews (juce::Graphics& g);
    void paintMakerName (juce::Graphics& g) const;

    const DejaVuFonts& fonts;
};
