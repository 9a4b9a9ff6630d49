/*
    make-artwork: draws the plug-in's editor artwork and writes it as PNG files.

        make-artwork OUTDIR [PREVIEW.png]
        make-artwork --icon ICON.png

    Writes background.png, logo.png, bigKnob.png, midKnob.png and smallKnob.png into
    OUTDIR, and each of them once more at twice the size for HiDPI screens
    (background@2x.png and so on): the same drawing code under a scale of 2, so the
    layout and the frames are the same and only the pixels are finer. With a second
    argument it also writes a preview of the editor face: the background with one
    film-strip frame pasted at every knob position, which is what the plug-in itself
    draws. --icon writes the standalone application's 256-pixel desktop icon, the
    maker's badge drawn larger.

    Everything is drawn with juce::Graphics from fixed numbers and fixed-seed random
    generators, and text uses the DejaVu fonts loaded from their files, so the output
    is the same on every machine that has the same JUCE and fonts-dejavu-core.
*/

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "editor/EditorLayout.h"
#include "DejaVuFonts.h"

#include <array>
#include <utility>
#include <vector>

namespace
{

//==============================================================================
namespace Palette
{
    const juce::Colour accent       { 0xffe4a047 };   // warm amber
    const juce::Colour accentDim    { 0xff9c6a2c };
    const juce::Colour labelText    { 0xffcfcac0 };
    const juce::Colour majorTick    { 0xffa29e95 };
    const juce::Colour minorTick    { 0xff65625c };
    const juce::Colour knobSkirtTop { 0xff4d4e53 };
    const juce::Colour knobSkirtLow { 0xff0f1012 };
    const juce::Colour capDark      { 0xff26272b };
    const juce::Colour capLight     { 0xff76787e };
}

constexpr int editorWidth  = EditorLayout::width;
constexpr int editorHeight = EditorLayout::height;
constexpr int numFrames    = 128;

// The box the wordmark must stay inside: presses on it (grown by a few pixels) open
// the about panel, so no part of the name may spill out of it.
const juce::Rectangle<int> wordmarkBox = EditorLayout::wordmark();

struct KnobPosition
{
    const char* label;
    juce::Rectangle<int> bounds;
};

// The names painted under the knobs, in the layout's order.
const char* const knobCaptions[EditorLayout::numKnobs] =
{
    "ATTACK", "RELEASE", "GAIN",
    "HIGHPASS", "LOWPASS", "PAN",
    "ROOM SIZE", "ROOM MIX", "MIX",
};

// The editor places its sliders at exactly the layout's rectangles; the film-strip
// frames are copied there unscaled, so the art underneath has to line up to the pixel.
const auto knobPositions = []
{
    std::array<KnobPosition, EditorLayout::numKnobs> positions {};

    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = { knobCaptions[i], EditorLayout::knobs[i].bounds() };

    return positions;
}();

/** Pointer angle of a strip frame, in radians clockwise from straight up. */
float frameAngle (int frame)
{
    return juce::degreesToRadians (-135.0f + 270.0f * (float) frame / (float) (numFrames - 1));
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

/** Makes everything drawn through g afterwards come out `scale` times larger, so that
    one drawing, written in design pixels, serves every resolution. */
void drawAtScale (juce::Graphics& g, int scale)
{
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}

/** Draws a picture that was itself rendered at the scale of g pixel for pixel, with its
    top left corner at a position in design pixels: enlarging it would blur it. */
void drawPixelForPixel (juce::Graphics& g, const juce::Image& picture, juce::Point<int> topLeft, int scale)
{
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / (float) scale)
                                         .translated ((float) topLeft.x, (float) topLeft.y));
}


//==============================================================================
/** Draws one machined knob: a knurled dark skirt, a spun-metal cap and an amber
    pointer. The lighting stays put while the knob turns, so only the pointer and the
    knurling move from frame to frame, as on the real thing. */
class KnobPainter
{
public:
    static float knobRadius (int size)    { return (float) size * 0.5f - 1.0f; }

    static void paint (juce::Graphics& g, int size, float angle)
    {
        const auto c = (float) size * 0.5f;
        const juce::Point<float> centre { c, c };
        const auto r = knobRadius (size);
        const auto capRadius = r * 0.78f;

        // Nothing may leak outside the disc: the strip must be transparent around it.
        juce::Path disc;
        disc.addEllipse (c - r, c - r, 2.0f * r, 2.0f * r);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (disc);

        paintSkirt (g, centre, r, angle, size);
        paintCap (g, centre, capRadius);
        paintPointer (g, centre, capRadius, angle, size);

        // A thin catch-light along the upper rim separates the knob from the panel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), c, c - r,
                                                 juce::Colours::white.withAlpha (0.0f), c, c, false));
        g.drawEllipse (c - r + 0.6f, c - r + 0.6f, 2.0f * r - 1.2f, 2.0f * r - 1.2f, 1.0f);
    }

    /** One frame of a knob that is `size` design pixels across, `size * scale` pixels. */
    static juce::Image renderFrame (int size, float angle, int scale)
    {
        juce::Image image (juce::Image::ARGB, size * scale, size * scale, true);
        juce::Graphics g (image);
        drawAtScale (g, scale);
        paint (g, size, angle);
        return image;
    }

    static juce::Image renderStrip (int size, int scale)
    {
        const auto side = size * scale;
        juce::Image strip (juce::Image::ARGB, side, side * numFrames, true);
        juce::Graphics g (strip);

        for (int frame = 0; frame < numFrames; ++frame)
            g.drawImageAt (renderFrame (size, frameAngle (frame), scale), 0, frame * side);

        return strip;
    }

private:
    static void paintSkirt (juce::Graphics& g, juce::Point<float> centre, float r, float angle, int size)
    {
        g.setGradientFill (juce::ColourGradient (Palette::knobSkirtTop, centre.x, centre.y - r,
                                                 Palette::knobSkirtLow, centre.x, centre.y + r, false));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

        // Knurling: alternating lit and shaded ridges, brighter where they face the light.
        const auto ridges = juce::roundToInt (r * 1.5f) & ~1;
        const auto ridgeWidth = size > 60 ? 1.1f : 0.9f;

        for (int i = 0; i < ridges; ++i)
        {
            const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
            const auto facing = 0.5f + 0.5f * std::cos (a);
            const auto colour = (i % 2 == 0) ? juce::Colours::white.withAlpha (0.04f + 0.16f * facing)
                                             : juce::Colours::black.withAlpha (0.45f);
            g.setColour (colour);
            g.drawLine ({ polar (centre, r * 0.84f, a), polar (centre, r - 0.5f, a) }, ridgeWidth);
        }
    }

    static void paintCap (juce::Graphics& g, juce::Point<float> centre, float capRadius)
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
        const auto step = juce::MathConstants<float>::twoPi / (float) wedges;

        for (int i = 0; i < wedges; ++i)
        {
            const auto a = (float) i * step;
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

    static void paintPointer (juce::Graphics& g, juce::Point<float> centre, float capRadius, float angle, int size)
    {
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
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillPath (groove);

        g.setColour (Palette::accent);
        g.fillPath (stroke);

        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (line.withShortenedStart (width * 0.5f).withShortenedEnd (width * 0.5f), width * 0.3f);
    }
};

//==============================================================================
/** Fills an image with dark anodised aluminium: a vertical light fall-off, fine
    horizontal brushing streaks and a vignette, all from a fixed-seed generator. */
class BrushedPanel
{
public:
    /** `scale` is the number of pixels per design pixel: the texture is generated at
        the image's own resolution, with streaks as long as at the design size. */
    static void fill (juce::Image& image, juce::int64 seed, int scale)
    {
        juce::Random random (seed);
        const auto w = image.getWidth();
        const auto h = image.getHeight();
        const auto cx = (float) w * 0.5f;
        const auto cy = (float) h * 0.42f;
        const auto maxDistance = std::hypot (cx, (float) h - cy);

        // With more pixels per design pixel each smoothing step covers less of the panel,
        // so it smooths harder and adds less noise, by as much as keeps the streaks'
        // length and strength what they are at the design size.
        constexpr float designSmoothing = 0.93f, designStreakNoise = 0.05f;
        const auto smoothing = std::pow (designSmoothing, 1.0f / (float) scale);
        const auto streakNoise = designStreakNoise * std::sqrt ((1.0f - smoothing * smoothing)
                                                                  / (1.0f - designSmoothing * designSmoothing));

        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            const auto rowShade = (random.nextFloat() - 0.5f) * 0.010f;
            auto streak = 0.0f;

            // Warm up the smoothing so that the left edge looks like the rest of the row.
            for (int i = 0; i < 64 * scale; ++i)
                streak = streak * smoothing + (random.nextFloat() - 0.5f) * streakNoise;

            for (int x = 0; x < w; ++x)
            {
                streak = streak * smoothing + (random.nextFloat() - 0.5f) * streakNoise;
                const auto grain = (random.nextFloat() - 0.5f) * 0.012f;

                const auto fallOff = 0.158f - 0.050f * (float) y / (float) h;
                const auto d = std::hypot ((float) x - cx, (float) y - cy) / maxDistance;
                const auto vignette = 1.0f - 0.38f * d * d;
                const auto v = juce::jlimit (0.0f, 1.0f, (fallOff + rowShade + 0.35f * streak + grain) * vignette);

                pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (v * 0.97f, v * 0.99f, v * 1.04f, 1.0f));
            }
        }
    }
};

//==============================================================================
/** The editor face: wordmark, the two recessed groups with their headings, and at
    every slider position the resting knob, its shadow, its scale and its name. */
class BackgroundPainter
{
public:
    explicit BackgroundPainter (const DejaVuFonts& fontsToUse) : fonts (fontsToUse) {}

    /** The face at `scale` pixels per design pixel, with a wordmark layer rendered at
        the same scale. */
    juce::Image render (const juce::Image& wordmark, int scale) const
    {
        juce::Image image (juce::Image::RGB, editorWidth * scale, editorHeight * scale, false);
        BrushedPanel::fill (image, 0x0d7a5e11, scale);

        juce::Graphics g (image);
        drawAtScale (g, scale);
        paintTopLight (g);
        paintGroup (g, { 55, 92, 250, 342 }, "SHAPE");
        paintGroup (g, { 315, 92, 115, 342 }, "MASTER");

        for (auto& knob : knobPositions)
            paintKnobPosition (g, knob, scale);

        drawPixelForPixel (g, wordmark, {}, scale);
        paintAccentRule (g);
        paintScrews (g);
        paintMakerName (g);
        return image;
    }

    /** The wordmark on a transparent layer of its own, so that its extent can be
        checked against the box it has to stay in. */
    juce::Image renderWordmark (int scale) const
    {
        juce::Image layer (juce::Image::ARGB, editorWidth * scale, editorHeight * scale, true);
        juce::Graphics g (layer);
        drawAtScale (g, scale);

        const auto font = fonts.regular (28.0f, 0.08f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Ondravell", 0.0f, 0.0f);

        // Centre the inked glyph shapes, not the font's line box, inside the wordmark box.
        const auto ink = glyphs.getBoundingBox (0, -1, false);
        const auto target = wordmarkBox.toFloat().getCentre();
        glyphs.moveRangeOfGlyphs (0, -1, std::round (target.x - ink.getCentreX()),
                                  std::round (target.y - ink.getCentreY()));

        juce::Path text;
        glyphs.createPath (text);

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillPath (text, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (text);
        return layer;
    }

    static float tickOuterRadius (int size)
    {
        return KnobPainter::knobRadius (size) + tickGap (size) + majorTickLength (size);
    }

private:
    static float tickGap (int size)            { return size > 60 ? 3.0f : 2.5f; }
    static float majorTickLength (int size)    { return size > 75 ? 5.0f : (size > 60 ? 4.5f : 4.0f); }

    void paintTopLight (juce::Graphics& g) const
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), (float) editorWidth * 0.5f, -40.0f,
                                                 juce::Colours::white.withAlpha (0.0f), (float) editorWidth * 0.5f, 180.0f, true));
        g.fillRect (0, 0, editorWidth, editorHeight);

        // A faint bevel around the whole face, as on a milled front plate.
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine (0, 0.0f, (float) editorWidth);
        g.drawVerticalLine (0, 0.0f, (float) editorHeight);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawHorizontalLine (editorHeight - 1, 0.0f, (float) editorWidth);
        g.drawVerticalLine (editorWidth - 1, 0.0f, (float) editorHeight);
    }

    void paintGroup (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& heading) const
    {
        const auto box = area.toFloat();
        constexpr float corner = 6.0f;

        // Recessed: darker inside, a shadow cast by the upper lip, a highlight on the lower lip.
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (box.translated (0.0f, 1.0f).reduced (0.5f), corner, 1.0f);

        g.setColour (juce::Colours::black.withAlpha (0.20f));
        g.fillRoundedRectangle (box, corner);

        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path inside;
            inside.addRoundedRectangle (box, corner);
            g.reduceClipRegion (inside);
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.38f), 0.0f, box.getY(),
                                                     juce::Colours::black.withAlpha (0.0f), 0.0f, box.getY() + 9.0f, false));
            g.fillRect (box.withHeight (9.0f));
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.18f), box.getX(), 0.0f,
                                                     juce::Colours::black.withAlpha (0.0f), box.getX() + 5.0f, 0.0f, false));
            g.fillRect (box.withWidth (5.0f));
        }

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);

        // Heading, centred on the group and flanked by hairlines.
        const auto font = fonts.bold (12.5f, 0.28f);
        const auto textWidth = (float) font.getStringWidth (heading) - font.getExtraKerningFactor() * font.getHeight();
        const auto headingY = box.getY() + 8.0f;
        const auto textArea = juce::Rectangle<float> (textWidth, 13.0f).withCentre ({ box.getCentreX(), headingY + 6.5f });

        g.setFont (font);
        g.setColour (Palette::accent);
        g.drawText (heading, textArea.expanded (10.0f, 0.0f), juce::Justification::centred, false);

        // In a narrow group the hairlines would shrink to stray dashes; leave them out there.
        const auto ruleLength = textArea.getX() - 8.0f - (box.getX() + 12.0f);

        if (ruleLength >= 20.0f)
        {
            const auto ruleY = textArea.getCentreY();
            g.setColour (Palette::accentDim.withAlpha (0.55f));
            g.drawLine (box.getX() + 12.0f, ruleY, textArea.getX() - 8.0f, ruleY, 1.0f);
            g.drawLine (textArea.getRight() + 8.0f, ruleY, box.getRight() - 12.0f, ruleY, 1.0f);
        }
    }

    void paintKnobPosition (juce::Graphics& g, const KnobPosition& knob, int scale) const
    {
        const auto size = knob.bounds.getWidth();
        const auto r = KnobPainter::knobRadius (size);
        const auto centre = knob.bounds.toFloat().getCentre();

        paintScale (g, centre, size);

        juce::Path disc;
        disc.addEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
        paintShadow (g, disc, juce::roundToInt (r * 0.28f), { 0, 3 }, scale);

        // The resting knob: the strip's first frame, so that nothing shows around the
        // frame that the slider pastes on top of it. It goes on at the shadow's opacity,
        // sinking it into its shadow; the slider's frame covers all of it but the rim.
        g.setOpacity (shadowOpacity);
        drawPixelForPixel (g, KnobPainter::renderFrame (size, frameAngle (0), scale), knob.bounds.getPosition(), scale);

        const auto labelTop = (float) knob.bounds.getBottom() + (size > 75 ? 2.0f : 3.0f);
        g.setFont (fonts.bold (11.0f, 0.14f));
        g.setColour (Palette::labelText.withAlpha (0.88f));
        g.drawText (knob.label, juce::Rectangle<float> (centre.x - 60.0f, labelTop, 120.0f, 12.0f),
                    juce::Justification::centred, false);
    }

    static constexpr float shadowOpacity = 0.7f;

    /** A blurred shadow of a path. The blur works on whole device pixels, so at a larger
        scale it is made at that scale on a layer of its own rather than enlarged. */
    static void paintShadow (juce::Graphics& g, const juce::Path& path, int radius, juce::Point<int> offset, int scale)
    {
        const auto colour = juce::Colours::black.withAlpha (shadowOpacity);

        if (scale == 1)
        {
            juce::DropShadow (colour, radius, offset).drawForPath (g, path);
            return;
        }

        juce::Image layer (juce::Image::ARGB, editorWidth * scale, editorHeight * scale, true);

        {
            juce::Graphics layerGraphics (layer);
            juce::Path scaledPath (path);
            scaledPath.applyTransform (juce::AffineTransform::scale ((float) scale));
            juce::DropShadow (colour, radius * scale, offset * scale).drawForPath (layerGraphics, scaledPath);
        }

        // The layer holds the shadow's colour and opacity already.
        g.setOpacity (1.0f);
        drawPixelForPixel (g, layer, {}, scale);
    }

    static void paintScale (juce::Graphics& g, juce::Point<float> centre, int size)
    {
        const auto inner = KnobPainter::knobRadius (size) + tickGap (size);
        const auto withMinorTicks = size > 60;
        const auto ticks = withMinorTicks ? 21 : 11;

        for (int i = 0; i < ticks; ++i)
        {
            const auto angle = juce::degreesToRadians (-135.0f + 270.0f * (float) i / (float) (ticks - 1));
            const auto major = ! withMinorTicks || i % 2 == 0;
            const auto outer = inner + (major ? majorTickLength (size) : majorTickLength (size) * 0.55f);

            g.setColour (major ? Palette::majorTick : Palette::minorTick);
            g.drawLine ({ polar (centre, inner, angle), polar (centre, outer, angle) }, major ? 1.3f : 1.0f);
        }
    }

    static void paintAccentRule (juce::Graphics& g)
    {
        const auto cx = (float) editorWidth * 0.5f;
        auto gradient = juce::ColourGradient (Palette::accent.withAlpha (0.0f), cx - 34.0f, 0.0f,
                                              Palette::accent.withAlpha (0.0f), cx + 34.0f, 0.0f, false);
        gradient.addColour (0.5, Palette::accent);
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (cx - 34.0f, 64.0f, 68.0f, 1.5f));
    }

    static void paintScrews (juce::Graphics& g)
    {
        juce::Random random (0x5c2e3);
        const juce::Point<float> positions[] = { { 14.0f, 14.0f }, { 472.0f, 14.0f },
                                                 { 14.0f, 451.0f }, { 472.0f, 451.0f } };

        for (auto p : positions)
        {
            const auto r = 5.0f;
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillEllipse (juce::Rectangle<float> (2.0f * r + 2.0f, 2.0f * r + 2.0f).withCentre (p.translated (0.0f, 0.8f)));

            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6c72), p.x, p.y - r,
                                                     juce::Colour (0xff1d1e21), p.x, p.y + r, false));
            g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (p));

            const auto slot = random.nextFloat() * juce::MathConstants<float>::pi;

            for (auto a : { slot, slot + juce::MathConstants<float>::halfPi })
            {
                const juce::Line<float> line { polar (p, r * 0.7f, a), polar (p, -r * 0.7f, a) };
                g.setColour (juce::Colours::white.withAlpha (0.15f));
                g.drawLine ({ line.getStart().translated (0.0f, 0.7f), line.getEnd().translated (0.0f, 0.7f) }, 1.2f);
                g.setColour (juce::Colours::black.withAlpha (0.85f));
                g.drawLine (line, 1.2f);
            }
        }
    }

    void paintMakerName (juce::Graphics& g) const
    {
        g.setFont (fonts.regular (10.0f, 0.42f));
        g.setColour (Palette::labelText.withAlpha (0.42f));
        g.drawText ("HALVENBROOK", juce::Rectangle<float> (0.0f, 442.0f, (float) editorWidth, 12.0f),
                    juce::Justification::centred, false);
    }

    const DejaVuFonts& fonts;
};

//==============================================================================
/** The maker's round badge: a dark enamel disc in an amber ring, with an H whose
    crossbar runs as a brook between its two posts. */
class LogoPainter
{
public:
    /** The badge is designed on an 80-pixel grid; other sizes (the application icon)
        are the same drawing scaled. */
    static constexpr int designSize = 80;

    static juce::Image render (int pixelSize)
    {
        constexpr int size = designSize;
        juce::Image image (juce::Image::ARGB, pixelSize, pixelSize, true);
        juce::Graphics g (image);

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
        g.fillRoundedRectangle (24.0f, 22.0f, 6.0f, 36.0f, 1.5f);
        g.fillRoundedRectangle (50.0f, 22.0f, 6.0f, 36.0f, 1.5f);

        // The brook: one sine period across the gap.
        juce::Path brook;
        constexpr int steps = 48;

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
        g.fillEllipse (c - r, c - r, 2.0f * r, r);
        return image;
    }
};

//==============================================================================
/** Every picture the plug-in embeds, drawn at one scale. */
struct Artwork
{
    static Artwork render (const BackgroundPainter& backgroundPainter, const juce::Image& wordmark, int scale)
    {
        return { backgroundPainter.render (wordmark, scale),
                 LogoPainter::render (LogoPainter::designSize * scale),
                 KnobPainter::renderStrip (81, scale),
                 KnobPainter::renderStrip (72, scale),
                 KnobPainter::renderStrip (48, scale) };
    }

    /** The pictures with the names of their files, without the extension. */
    std::vector<std::pair<const juce::Image*, juce::String>> files() const
    {
        return { { &background, "background" },
                 { &logo,       "logo" },
                 { &bigKnob,    "bigKnob" },
                 { &midKnob,    "midKnob" },
                 { &smallKnob,  "smallKnob" } };
    }

    juce::Image background, logo, bigKnob, midKnob, smallKnob;
};

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so start from nothing.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

/** Bounds of the pixels that are not fully transparent. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

juce::Image renderPreview (const juce::Image& background, const juce::Image* strips[3], int frame)
{
    auto preview = background.createCopy();
    juce::Graphics g (preview);

    for (auto& knob : knobPositions)
    {
        const auto size = knob.bounds.getWidth();
        const auto& strip = *strips[size == 81 ? 0 : (size == 72 ? 1 : 2)];
        g.drawImage (strip, knob.bounds.getX(), knob.bounds.getY(), size, size, 0, frame * size, size, size, false);
    }

    return preview;
}

/** The desktop icon of the standalone application: the maker's badge, larger. */
int writeIcon (const juce::String& path)
{
    constexpr int iconSize = 256;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! writePng (LogoPainter::render (iconSize), file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << file.getFullPathName() << std::endl;
    return 0;
}

int run (const juce::StringArray& args)
{
    if (args.size() == 2 && args[0] == "--icon")
        return writeIcon (args[1]);

    if (args.size() < 1 || args.size() > 2)
    {
        std::cerr << "usage: make-artwork OUTDIR [PREVIEW.png]" << std::endl
                  << "       make-artwork --icon ICON.png" << std::endl;
        return 2;
    }

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);

    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << std::endl;
        return 1;
    }

    DejaVuFonts fonts;

    if (! fonts.isValid())
    {
        std::cerr << "DejaVu Sans not found in /usr/share/fonts/truetype/dejavu (install fonts-dejavu-core)" << std::endl;
        return 1;
    }

    BackgroundPainter backgroundPainter (fonts);
    const auto wordmark = backgroundPainter.renderWordmark (1);
    const auto inked = opaqueBounds (wordmark);

    if (! wordmarkBox.reduced (2).contains (inked))
    {
        std::cerr << "wordmark " << inked.toString() << " leaves its box " << wordmarkBox.toString() << std::endl;
        return 1;
    }

    const auto designSize = Artwork::render (backgroundPainter, wordmark, 1);

    for (int scale : { 1, 2 })
    {
        const auto artwork = scale == 1 ? designSize
                                        : Artwork::render (backgroundPainter, backgroundPainter.renderWordmark (scale), scale);

        // The larger sets carry the usual "@2x" suffix, which JUCE's binary-data generator
        // leaves out of the identifiers it makes (background@2x.png becomes background2x_png).
        const auto suffix = scale == 1 ? juce::String() : "@" + juce::String (scale) + "x";

        for (auto& [image, name] : artwork.files())
        {
            const auto file = outDir.getChildFile (name + suffix + ".png");

            if (! writePng (*image, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << std::endl;
                return 1;
            }

            std::cout << file.getFullPathName() << std::endl;
        }
    }

    std::cout << "wordmark ink " << inked.toString() << std::endl;

    if (args.size() == 2)
    {
        const juce::Image* strips[3] = { &designSize.bigKnob, &designSize.midKnob, &designSize.smallKnob };
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);

        if (! writePng (renderPreview (designSize.background, strips, 40), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << file.getFullPathName() << std::endl;
    }

    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return run (args);
}
