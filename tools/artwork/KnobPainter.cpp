/*
 * Draws a knob by layering a skirt, a cap and a pointer, then stacks one picture per frame into a
 * tall film strip. renderStrip calls renderFrame for each frame's angle, and renderFrame scales
 * the graphics context and calls paint. Lengths in the paint methods stay in design pixels; the
 * scale only enters through the context. No state is kept between calls.
 */
#include "KnobPainter.h"

#include "ArtworkDrawing.h"

//==============================================================================
void KnobPainter::paint (juce::Graphics& g, int size, float angle)
{
    const auto c = (float) size * 0.5f;
    const juce::Point<float> centre { c, c };
    const auto r = knobRadius (size);
    const auto capRadius = r * 0.78f;

    // Nothing may leak outside the disc: the strip must be transparent around it.
    juce::Path disc;
    disc.addEllipse (c - r, c - r, 2.0f * r, 2.0f * r);
    // Puts the caller's clip region and fill back when paint returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (disc);

    // The order matters: the cap's shadow has to fall on the finished skirt, and the pointer is
    // engraved into the finished cap. The cap and the rim light are independent of the angle,
    // which keeps the lighting still from frame to frame.
    paintSkirt (g, centre, r, angle, size);
    paintCap (g, centre, capRadius);
    paintPointer (g, centre, capRadius, angle, size);

    // A thin catch-light along the upper rim separates the knob from the panel.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), c, c - r,
                                             juce::Colours::white.withAlpha (0.0f), c, c, false));
    g.drawEllipse (c - r + 0.6f, c - r + 0.6f, 2.0f * r - 1.2f, 2.0f * r - 1.2f, 1.0f);
}

juce::Image KnobPainter::renderFrame (int size, float angle, int scale)
{
    juce::Image image (juce::Image::ARGB, size * scale, size * scale, true);
    juce::Graphics g (image);
    drawAtScale (g, scale);
    // Takes the design size, not size * scale: the size > 60 test in paintSkirt would otherwise
    // pick the thicker ridges for a 48-pixel knob at scale 2.
    paint (g, size, angle);
    return image;
}

juce::Image KnobPainter::renderStrip (int size, int scale)
{
    const auto side = size * scale;
    juce::Image strip (juce::Image::ARGB, side, side * numFrames, true);
    juce::Graphics g (strip);

    // Frames run downwards, and a reader finds one by its row: at size 72 and scale 2 a side is
    // 144, so frame 10 starts at row 1440. renderPreview relies on this layout.
    for (int frame = 0; frame < numFrames; ++frame)
        g.drawImageAt (renderFrame (size, frameAngle (frame), scale), 0, frame * side);

    return strip;
}

void KnobPainter::paintSkirt (juce::Graphics& g, juce::Point<float> centre, float r, float angle, int size)
{
    g.setGradientFill (juce::ColourGradient (Palette::knobSkirtTop, centre.x, centre.y - r,
                                             Palette::knobSkirtLow, centre.x, centre.y + r, false));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

    // Knurling: alternating lit and shaded ridges, brighter where they face the light.
    const auto ridges = juce::roundToInt (r * 1.5f) & ~1;
    // Clearing the lowest bit makes the count even, so lit and shaded ridges still alternate where
    // the circle closes. Size 81 has r = 39.5, giving 59.25, rounded to 59, then 58.
    const auto ridgeWidth = size > 60 ? 1.1f : 0.9f;

    for (int i = 0; i < ridges; ++i)
    {
        const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        // Taken from the ridge's final direction, knob angle included, so a ridge brightens and
        // dims as it turns past the fixed light. The lit alpha runs from 0.04 to 0.20.
        const auto facing = 0.5f + 0.5f * std::cos (a);
        const auto colour = (i % 2 == 0) ? juce::Colours::white.withAlpha (0.04f + 0.16f * facing)
                                         : juce::Colours::black.withAlpha (0.45f);
        g.setColour (colour);
        g.drawLine ({ polar (centre, r * 0.84f, a), polar (centre, r - 0.5f, a) }, ridgeWidth);
    }
}

void KnobPainter::paintCap (juce::Graphics& g, juce::Point<float> centre, float capRadius)
{
    const juce::Rectangle<float> capBounds (centre.x - capRadius, centre.y - capRadius,
                                            2.0f * capRadius, 2.0f * capRadius);

    // The cap sits proud of the skirt and throws a soft shadow onto it.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (capBounds.expanded (1.6f).translated (0.0f, 1.0f));

    // Spun metal: reflections fan out from the centre, two bright lobes facing the
    // light and its opposite. A conical gradient built from thin overlapping wedges.
    constexpr int wedges = 180;
    constexpr float lightAngle = -0.6f;
    // Each wedge advances by 2 degrees but is drawn 3.6 degrees wide, so the next one covers its
    // edge and no antialiased seams show between them.
    const auto step = juce::MathConstants<float>::twoPi / (float) wedges;

    for (int i = 0; i < wedges; ++i)
    {
        const auto a = (float) i * step;
        // Doubling the angle gives two maxima, at lightAngle and half a turn from it. The sixth
        // power narrows them: 45 degrees off a maximum, 0.5 drops to about 0.016.
        const auto lobe = std::pow (0.5f + 0.5f * std::cos (2.0f * (a + 0.5f * step - lightAngle)), 6.0f);
        const auto fromTop = 0.5f + 0.5f * std::cos (a + 0.5f * step);
        g.setColour (Palette::capDark.interpolatedWith (Palette::capLight, 0.12f * fromTop + 0.55f * lobe));

        juce::Path wedge;
        wedge.addPieSegment (capBounds, a, a + step * 1.8f, 0.0f);
        g.fillPath (wedge);
    }

    // Overall shading of the face, lighter towards the top.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), centre.x, capBounds.getY(),
                                             juce::Colours::black.withAlpha (0.22f), centre.x, capBounds.getBottom(), false));
    g.fillEllipse (capBounds);

    // Chamfered edge: lit on top, shaded below.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), centre.x, capBounds.getY(),
                                             juce::Colours::black.withAlpha (0.55f), centre.x, capBounds.getBottom(), false));
    g.drawEllipse (capBounds.reduced (0.5f), 1.2f);
}

void KnobPainter::paintPointer (juce::Graphics& g, juce::Point<float> centre, float capRadius, float angle, int size)
{
    // The floor of 2 keeps the pointer visible on small knobs; it applies below about 44 design
    // pixels. Size 81 gives 3.6.
    const auto width = juce::jmax (2.0f, (float) size * 0.045f);
    const juce::Line<float> line { polar (centre, capRadius * 0.28f, angle),
                                   polar (centre, capRadius * 0.90f, angle) };

    juce::Path centreLine;
    centreLine.startNewSubPath (line.getStart());
    centreLine.lineTo (line.getEnd());

    juce::Path stroke, groove;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, centreLine);

    // An engraved groove first, then the glowing inlay inside it.
    juce::PathStrokeType (width + 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (groove, centreLine);
    // The groove is 1.6 wider than the inlay, so 0.8 of it remains as a dark border once the inlay
    // is filled on top.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (groove);

    g.setColour (Palette::accent);
    g.fillPath (stroke);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // Shortened at both ends so that the highlight stays clear of the inlay's rounded tips.
    g.drawLine (line.withShortenedStart (width * 0.5f).withShortenedEnd (width * 0.5f), width * 0.3f);
}
