/*
 * Paints the editor's background picture in layers, with later steps drawn over earlier ones. The
 * caller first gets a transparent wordmark layer from renderWordmark, then passes it to render,
 * which fills the panel, lights it, recesses the groups, places the knobs and lays the wordmark
 * and small ornaments on top. Coordinates are design pixels, and drawAtScale enlarges them on the
 * way to the image. Pictures already made at the target scale go through drawPixelForPixel
 * instead. The Graphics context carries its colour and opacity from step to step, so reordering
 * calls can change how a picture is blended.
 */
#include "BackgroundPainter.h"

#include "ArtworkDrawing.h"
#include "BrushedPanel.h"

//==============================================================================
juce::Image BackgroundPainter::render (const juce::Image& wordmark, int scale) const
{
    // The image starts uncleared, so the panel fill has to cover every pixel before anything is
    // blended over it.
    juce::Image image (juce::Image::RGB, EditorLayout::width * scale, EditorLayout::height * scale, false);
    BrushedPanel::fill (image, 0x0d7a5e11, scale);

    juce::Graphics g (image);
    drawAtScale (g, scale);
    paintTopLight (g);
    // The group rectangles are literals, not taken from EditorLayout, so moving knobs in the
    // layout leaves these frames where they are.
    paintGroup (g, { 55, 92, 250, 342 }, "SHAPE");
    paintGroup (g, { 315, 92, 115, 342 }, "MASTER");

    for (auto& knob : knobPositions)
        paintKnobPosition (g, knob, scale);

    // The layer is as large as the face, hence the zero offset. JUCE draws images at the context's
    // current opacity, here the 0.88 left by the last knob's caption.
    drawPixelForPixel (g, wordmark, {}, scale);
    paintAccentRule (g);
    paintScrews (g);
    paintMakerName (g);
    return image;
}

juce::Image BackgroundPainter::renderWordmark (int scale) const
{
    // Cleared to transparent, so that only the glyphs and their shadow cover the face later.
    juce::Image layer (juce::Image::ARGB, EditorLayout::width * scale, EditorLayout::height * scale, true);
    juce::Graphics g (layer);
    drawAtScale (g, scale);

    const auto font = fonts.regular (28.0f, 0.08f);
    juce::GlyphArrangement glyphs;
    // The origin is provisional: the glyphs have to be laid out before their ink can be measured
    // and moved.
    glyphs.addLineOfText (font, "Ondravell", 0.0f, 0.0f);

    // Centre the inked glyph shapes, not the font's line box, inside the wordmark box.
    const auto ink = glyphs.getBoundingBox (0, -1, false);
    const auto target = EditorLayout::wordmark().toFloat().getCentre();
    // The shift is rounded to whole design pixels: an ink centre at 60.3 and a target at 200 give
    // 139.7, so the glyphs move by 140. A count of -1 means all glyphs.
    glyphs.moveRangeOfGlyphs (0, -1, std::round (target.x - ink.getCentreX()),
                              std::round (target.y - ink.getCentreY()));

    juce::Path text;
    glyphs.createPath (text);

    // The shadow goes on first, one design pixel lower, so that the white text leaves just its
    // lower edges showing.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (text, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colours::white);
    g.fillPath (text);
    return layer;
}

void BackgroundPainter::paintTopLight (juce::Graphics& g) const
{
    // A radial gradient centred 40 pixels above the face. Its second point sets the radius, 180 +
    // 40 = 220, beyond which nothing is added.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), (float) EditorLayout::width * 0.5f, -40.0f,
                                             juce::Colours::white.withAlpha (0.0f), (float) EditorLayout::width * 0.5f, 180.0f, true));
    g.fillRect (0, 0, EditorLayout::width, EditorLayout::height);

    // A faint bevel around the whole face, as on a milled front plate.
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawHorizontalLine (0, 0.0f, (float) EditorLayout::width);
    g.drawVerticalLine (0, 0.0f, (float) EditorLayout::height);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawHorizontalLine (EditorLayout::height - 1, 0.0f, (float) EditorLayout::width);
    g.drawVerticalLine (EditorLayout::width - 1, 0.0f, (float) EditorLayout::height);
}

void BackgroundPainter::paintGroup (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& heading) const
{
    const auto box = area.toFloat();
    constexpr float corner = 6.0f;

    // Recessed: darker inside, a shadow cast by the upper lip, a highlight on the lower lip.
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // Drawn before the fill and outline, which darken the parts of it inside the box. Its bottom
    // edge, one pixel below the box, keeps its full strength.
    g.drawRoundedRectangle (box.translated (0.0f, 1.0f).reduced (0.5f), corner, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.20f));
    g.fillRoundedRectangle (box, corner);

    {
        // The clip keeps the square-cornered shadow strips inside the rounded corners. It has to
        // end with this scope, before the outline and heading are drawn.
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
    // Inset by half the stroke width, so a box starting at x = 55 gets a line filling 55 to 56
    // instead of straddling two pixels.
    g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);

    // Heading, centred on the group and flanked by hairlines.
    const auto font = fonts.bold (12.5f, 0.28f);
    // Letter spacing also follows the last letter, which would push the heading off centre, so one
    // spacing is taken off. The factor is a fraction of the font height: 0.28 at height 12.5 is
    // 3.5 pixels.
    const auto textWidth = (float) font.getStringWidth (heading) - font.getExtraKerningFactor() * font.getHeight();
    const auto headingY = box.getY() + 8.0f;
    const auto textArea = juce::Rectangle<float> (textWidth, 13.0f).withCentre ({ box.getCentreX(), headingY + 6.5f });

    g.setFont (font);
    g.setColour (Palette::accent);
    g.drawText (heading, textArea.expanded (10.0f, 0.0f), juce::Justification::centred, false);

    // In a narrow group the hairlines would shrink to stray dashes; leave them out there.
    const auto ruleLength = textArea.getX() - 8.0f - (box.getX() + 12.0f);

    // The text is centred, so the left length holds for the right side too. It equals (box width -
    // text width) / 2 - 20, so a 115 pixel group gets hairlines if its heading is at most 35 wide,
    // a 250 pixel group up to 170.
    if (ruleLength >= 20.0f)
    {
        const auto ruleY = textArea.getCentreY();
        g.setColour (Palette::accentDim.withAlpha (0.55f));
        g.drawLine (box.getX() + 12.0f, ruleY, textArea.getX() - 8.0f, ruleY, 1.0f);
        g.drawLine (textArea.getRight() + 8.0f, ruleY, box.getRight() - 12.0f, ruleY, 1.0f);
    }
}

void BackgroundPainter::paintKnobPosition (juce::Graphics& g, const KnobPosition& knob, int scale) const
{
    const auto size = knob.bounds.getWidth();
    const auto r = KnobPainter::knobRadius (size);
    const auto centre = knob.bounds.toFloat().getCentre();

    // The ticks come before the shadow, so the shadow falls across them, and the knob then covers
    // the middle of both.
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

void BackgroundPainter::paintShadow (juce::Graphics& g, const juce::Path& path, int radius, juce::Point<int> offset, int scale)
{
    const auto colour = juce::Colours::black.withAlpha (shadowOpacity);

    if (scale == 1)
    {
        juce::DropShadow (colour, radius, offset).drawForPath (g, path);
        return;
    }

    // Sized like the whole face, so it can be pasted at the origin without working out the
    // shadow's extent.
    juce::Image layer (juce::Image::ARGB, EditorLayout::width * scale, EditorLayout::height * scale, true);

    {
        juce::Graphics layerGraphics (layer);
        juce::Path scaledPath (path);
        // This context has no transform, so path, radius and offset are each multiplied by hand.
        // At scale 2, a radius of 8 and an offset of 3 become 16 and 6.
        scaledPath.applyTransform (juce::AffineTransform::scale ((float) scale));
        juce::DropShadow (colour, radius * scale, offset * scale).drawForPath (layerGraphics, scaledPath);
    }

    // The layer holds the shadow's colour and opacity already.
    g.setOpacity (1.0f);
    drawPixelForPixel (g, layer, {}, scale);
}

void BackgroundPainter::paintScale (juce::Graphics& g, juce::Point<float> centre, int size)
{
    const auto inner = KnobPainter::knobRadius (size) + tickGap (size);
    const auto withMinorTicks = size > 60;
    // An odd count puts a tick straight up: 21 ticks are 13.5 degrees apart, 11 are 27. Even
    // indices of the 21 fall on the same angles as the 11, which is why they are the major ones.
    const auto ticks = withMinorTicks ? 21 : 11;

    for (int i = 0; i < ticks; ++i)
    {
        // The same 270 degree sweep as frameAngle, so the end ticks match the pointer in the first
        // and last frames. Change both together.
        const auto angle = juce::degreesToRadians (-135.0f + 270.0f * (float) i / (float) (ticks - 1));
        const auto major = ! withMinorTicks || i % 2 == 0;
        const auto outer = inner + (major ? majorTickLength (size) : majorTickLength (size) * 0.55f);

        g.setColour (major ? Palette::majorTick : Palette::minorTick);
        g.drawLine ({ polar (centre, inner, angle), polar (centre, outer, angle) }, major ? 1.3f : 1.0f);
    }
}

void BackgroundPainter::paintAccentRule (juce::Graphics& g)
{
    const auto cx = (float) EditorLayout::width * 0.5f;
    auto gradient = juce::ColourGradient (Palette::accent.withAlpha (0.0f), cx - 34.0f, 0.0f,
                                          Palette::accent.withAlpha (0.0f), cx + 34.0f, 0.0f, false);
    // Both ends are transparent, so this middle stop is what makes the line visible.
    gradient.addColour (0.5, Palette::accent);
    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> (cx - 34.0f, 64.0f, 68.0f, 1.5f));
}

void BackgroundPainter::paintScrews (juce::Graphics& g)
{
    // The fixed seed gives the same slot angles on every render and at every scale.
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

        // Half a turn is enough, because a slot looks the same when turned by pi.
        const auto slot = random.nextFloat() * juce::MathConstants<float>::pi;

        for (auto a : { slot, slot + juce::MathConstants<float>::halfPi })
        {
            // The negative radius gives the point opposite the centre, so the slot is 1.4 r = 7
            // pixels long.
            const juce::Line<float> line { polar (p, r * 0.7f, a), polar (p, -r * 0.7f, a) };
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.drawLine ({ line.getStart().translated (0.0f, 0.7f), line.getEnd().translated (0.0f, 0.7f) }, 1.2f);
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.drawLine (line, 1.2f);
        }
    }
}

void BackgroundPainter::paintMakerName (juce::Graphics& g) const
{
    g.setFont (fonts.regular (10.0f, 0.42f));
    g.setColour (Palette::labelText.withAlpha (0.42f));
    g.drawText ("HALVENBROOK", juce::Rectangle<float> (0.0f, 442.0f, (float) EditorLayout::width, 12.0f),
                juce::Justification::centred, false);
}
