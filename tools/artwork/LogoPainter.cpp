/*
 * Paints the badge in layers on a fixed 80-unit grid: disc, rings, posts, wavy crossbar and glaze.
 * One transform, set before any drawing, fits that grid to the requested pixel size, so the
 * coordinates never depend on the output size.
 */
#include "LogoPainter.h"

#include "ArtworkDrawing.h"

//==============================================================================
juce::Image LogoPainter::render (int pixelSize)
{
    constexpr int size = designSize;
    juce::Image image (juce::Image::ARGB, pixelSize, pixelSize, true);
    juce::Graphics g (image);

    // For the 256-pixel icon the factor is 3.2.
    if (pixelSize != designSize)
        g.addTransform (juce::AffineTransform::scale ((float) pixelSize / (float) designSize));

    const auto c = (float) size * 0.5f;
    const auto r = c - 0.5f;

    juce::Path disc;
    disc.addEllipse (c - r, c - r, 2.0f * r, 2.0f * r);
    g.reduceClipRegion (disc);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34353a), c, c * 0.6f,
                                             juce::Colour (0xff101113), c, c + r, true));
    g.fillEllipse (c - r, c - r, 2.0f * r, 2.0f * r);

    g.setColour (Palette::accent);
    g.drawEllipse (c - r + 2.5f, c - r + 2.5f, 2.0f * r - 5.0f, 2.0f * r - 5.0f, 2.4f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawEllipse (c - r + 7.0f, c - r + 7.0f, 2.0f * r - 14.0f, 2.0f * r - 14.0f, 0.8f);

    // The two posts of the H.
    g.setColour (juce::Colour (0xffeeeae2));
    // The posts are centred on x = 27 and x = 53, equally far from the middle at 40. The brook
    // starts and ends on these lines, so moving a post means changing its 27 and 26 too.
    g.fillRoundedRectangle (24.0f, 22.0f, 6.0f, 36.0f, 1.5f);
    g.fillRoundedRectangle (50.0f, 22.0f, 6.0f, 36.0f, 1.5f);

    // The brook: one sine period across the gap.
    juce::Path brook;
    constexpr int steps = 48;

    // Runs to steps inclusive, so the last point has t = 1 and reaches the second post. The curve
    // rises to y = 36 at x = 33.5, then dips to 44 at x = 46.5.
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        const juce::Point<float> p { 27.0f + 26.0f * t, c - 4.0f * std::sin (juce::MathConstants<float>::twoPi * t) };

        if (i == 0)
            brook.startNewSubPath (p);
        else
            brook.lineTo (p);
    }

    g.setColour (Palette::accent);
    g.strokePath (brook, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Glaze: a soft reflection over the upper half.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), c, 0.0f,
                                             juce::Colours::white.withAlpha (0.0f), c, c, false));
    // Half as high as the disc, this ellipse ends at y = 40, exactly where the gradient reaches
    // zero, so the glaze has no visible lower edge.
    g.fillEllipse (c - r, c - r, 2.0f * r, r);
    return image;
}
