/*
 * Draws a render as a picture of three stacked panels (input waveform, output waveform, levels)
 * and encodes it as PNG. Plot::draw() makes the image and runs a Painter over it once; paint()
 * first sets the time axis and the end of the input, which the panel methods then read, so it has
 * to come before them. Within a panel the order is frame, grid and labels, data, then the
 * end-of-input marker, each covering what lies beneath. The plot data is expected with one entry
 * per pixel column, so an index is also a horizontal offset.
 */
#include "Plot.h"
#include "RenderError.h"
#include "DejaVuFonts.h"

namespace
{
//==============================================================================
namespace Palette
{
    const juce::Colour background   { 0xffffffff };
    const juce::Colour panel        { 0xfff6f6f3 };
    const juce::Colour grid         { 0xffdcdcd6 };
    const juce::Colour zeroLine     { 0xffb4b4ac };
    const juce::Colour text         { 0xff22252a };
    const juce::Colour mutedText    { 0xff5f646b };
    const juce::Colour inputWave    { 0xff5d6d7e };
    const juce::Colour outputWave   { 0xff1f4e79 };
    const juce::Colour inputLevel   { 0xffc9d0d8 };
    // Shared by the added-level curve and its legend swatch, so that the two always match.
    const juce::Colour rattle       { 0xffd9782b };
    const juce::Colour marker       { 0xff9a3b3b };
}

// A multiple of the 12 dB label spacing, so lines fall on both the top and the bottom edge: 96 /
// 12 = 8 steps, nine lines.
constexpr float levelRangeDecibels = 96.0f;

//==============================================================================
/** Maps seconds onto the horizontal pixel range shared by every panel. */
struct TimeAxis
{
    float left, right;
    double duration;

    float xFor (double seconds) const
    {
        // With left 96, right 1096 and a duration of 10 s, 2.5 s lands at 96 + 1000 * 0.25 = 346.
        // The duration must not be zero.
        return left + (right - left) * (float) (seconds / duration);
    }

    /** A round step that leaves at least minPixels between labelled ticks. */
    double tickStep (float minPixels) const
    {
        // The steps rise, so the first that fits is the finest. On 1000 pixels for 10 s with a
        // minimum of 70, 0.5 s gives 50 pixels and fails, while 1 s gives 100 and is returned.
        for (auto step : { 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
            if ((right - left) * (float) (step / duration) >= minPixels)
                return step;

        // Reached only when even ten-minute ticks would stand too close together.
        return 1800.0;
    }
};

juce::String secondsText (double seconds)
{
    // Up to two decimals, without trailing zeros.
    auto text = juce::String (seconds, 2);
    // Two decimals guarantee a point, which stops the zeros from being trimmed too far: "10.00"
    // becomes "10." and then "10", never "1"; "2.50" becomes "2.5".
    return text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

//==============================================================================
class Painter
{
public:
    Painter (juce::Graphics& graphics, const PlotData& plotData)
        : g (graphics), data (plotData)
    {
    }

    void paint()
    {
        g.fillAll (Palette::background);

        // The floor of one millisecond keeps xFor() and tickStep() from dividing by zero when
        // there are no samples.
        const auto duration = juce::jmax (1.0e-3, (double) data.totalLength / data.sampleRate);
        inputEnd = (double) data.inputLength / data.sampleRate;

        // The margins hold what is drawn outside the panels: level labels and the sideways title
        // on the left, the heading and first panel title above, time labels below.
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) Plot::width, (float) Plot::height)
                              .withTrimmedLeft (96.0f).withTrimmedRight (36.0f)
                              .withTrimmedTop (116.0f).withTrimmedBottom (64.0f);
        axis = { area.getX(), area.getRight(), duration };

        paintHeading();

        auto remaining = area;
        const auto waveHeight = 230.0f;
        // Must leave room for the title and legend, which are drawn up to 26 pixels above a panel.
        const auto gap = 44.0f;

        const auto inputPanel = remaining.removeFromTop (waveHeight);
        remaining.removeFromTop (gap);
        const auto outputPanel = remaining.removeFromTop (waveHeight);
        remaining.removeFromTop (gap);
        // Takes whatever height is left after 2 * (230 + 44) = 548 pixels.
        const auto levelPanel = remaining;

        // The waveform and level loops step one pixel per column, so the plot area must be exactly
        // as wide as the data.
        jassert ((int) area.getWidth() == Plot::numColumns);
        // Both waveforms share one scale, so their heights can be compared. It never drops below
        // full scale, so a quiet file looks quiet, and it grows to fit peaks above 1.
        const auto peak = juce::jmax (1.0f, data.inputPeak, data.outputPeak);

        paintWaveformPanel (inputPanel, "Input" + nameSuffix (data.inputName), data.inputWave, peak, Palette::inputWave);
        paintWaveformPanel (outputPanel, "Output" + nameSuffix (data.outputName), data.outputWave, peak, Palette::outputWave);
        paintLevelPanel (levelPanel);
        paintTimeLabels (levelPanel);
    }

private:
    static juce::String nameSuffix (const juce::String& name)
    {
        return name.isEmpty() ? juce::String() : ": " + name;
    }

    void paintHeading()
    {
        g.setColour (Palette::text);
        g.setFont (fonts.bold (24.0f));
        g.drawText (data.title, juce::Rectangle<float> (axis.left, 18.0f, axis.right - axis.left, 30.0f), juce::Justification::centredLeft);

        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (15.0f));
        g.drawText (data.subtitle, juce::Rectangle<float> (axis.left, 50.0f, axis.right - axis.left, 22.0f), juce::Justification::centredLeft);
    }

    void paintPanelFrame (juce::Rectangle<float> panel, const juce::String& title)
    {
        g.setColour (Palette::panel);
        g.fillRect (panel);

        g.setColour (Palette::text);
        g.setFont (fonts.bold (16.0f));
        g.drawText (title, panel.withY (panel.getY() - 26.0f).withHeight (22.0f), juce::Justification::centredLeft);

        g.setColour (Palette::grid);
        const auto step = axis.tickStep (70.0f);

        // Starts one step in, because time zero is the panel's left edge.
        for (auto t = step; t < axis.duration; t += step)
            g.drawVerticalLine (juce::roundToInt (axis.xFor (t)), panel.getY(), panel.getBottom());
    }

    void paintInputEnd (juce::Rectangle<float> panel)
    {
        // A marker at either edge would say nothing: there is no input, or the picture ends with
        // it.
        if (inputEnd <= 0.0 || inputEnd >= axis.duration)
            return;

        const auto x = axis.xFor (inputEnd);
        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (Palette::marker.withAlpha (0.8f));
        g.drawDashedLine (juce::Line<float> (x, panel.getY(), x, panel.getBottom()), dashes, 2, 1.5f);
    }

    // Also draws the grid line across the panel, so it must be called before the data is painted.
    // The text box ends 8 pixels left of the panel.
    void paintYLabel (juce::Rectangle<float> panel, float y, const juce::String& text)
    {
        g.setColour (Palette::grid);
        g.drawHorizontalLine (juce::roundToInt (y), panel.getX(), panel.getRight());

        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));
        g.drawText (text, juce::Rectangle<float> (panel.getX() - 62.0f, y - 9.0f, 54.0f, 18.0f), juce::Justification::centredRight);
    }

    void paintYTitle (juce::Rectangle<float> panel, const juce::String& text)
    {
        // Undoes the rotation on return; without it, everything drawn later would be turned as
        // well.
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));
        const auto centre = panel.getCentre().withX (22.0f);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        // The box is laid out flat and then turned a quarter, so it covers x from 12 to 32 and
        // clears the level labels, whose boxes start at 96 - 62 = 34.
        g.drawText (text, juce::Rectangle<float> (200.0f, 20.0f).withCentre (centre), juce::Justification::centred);
    }

    void paintWaveformPanel (juce::Rectangle<float> panel, const juce::String& title, const std::vector<ColumnExtent>& columns,
                             float fullScale, juce::Colour colour)
    {
        paintPanelFrame (panel, title);

        const auto centre = panel.getCentreY();
        // Leaves 4 pixels free above and below the largest peak: a 230 pixel panel gives 111 for
        // each half.
        const auto halfHeight = panel.getHeight() * 0.5f - 4.0f;
        // Pixel rows count downwards, hence the minus. With fullScale 2, an amplitude of 1 lies
        // 55.5 pixels above the centre.
        const auto yFor = [&] (float amplitude) { return centre - halfHeight * amplitude / fullScale; };

        // The amplitude scale is linear; its ticks are named by their level in dBFS.
        for (auto decibels : { 0.0f, -6.0f, -12.0f })
        {
            // -6 dB is a gain of about 0.501, so its line sits about halfway up, not evenly spaced
            // with the others. Each level is drawn for both signs.
            const auto amplitude = juce::Decibels::decibelsToGain (decibels);
            const auto text = juce::String (juce::roundToInt (decibels));
            paintYLabel (panel, yFor (amplitude), text);
            paintYLabel (panel, yFor (-amplitude), text);
        }

        // Labels the true peak when it is above full scale: 1.4 reads "+2.9". Otherwise the 0 line
        // already marks the edge.
        if (fullScale > 1.0f)
            paintYLabel (panel, yFor (fullScale), "+" + juce::String (juce::Decibels::gainToDecibels (fullScale), 1));

        paintYTitle (panel, "dBFS");

        g.setColour (Palette::zeroLine);
        g.drawHorizontalLine (juce::roundToInt (centre), panel.getX(), panel.getRight());

        g.setColour (colour);

        for (int column = 0; column < (int) columns.size(); ++column)
        {
            const auto& extent = columns[(size_t) column];

            // A column that covers no samples stays blank, unlike silence, which is drawn as a
            // thin line.
            if (! extent.hasSamples)
                continue;

            const auto top = yFor (extent.high);
            const auto bottom = yFor (extent.low);
            // At least one pixel high, or a column whose high and low are equal would vanish.
            g.fillRect (juce::Rectangle<float> (panel.getX() + (float) column, top, 1.0f, juce::jmax (1.0f, bottom - top)));
        }

        paintInputEnd (panel);
    }

    void paintLevelPanel (juce::Rectangle<float> panel)
    {
        paintPanelFrame (panel, "Level, " + juce::String (juce::roundToInt (PlotRecorder::levelWindowSeconds * 1000.0f)) + " ms RMS");

        const auto& inputLevels = data.inputLevel;
        const auto& addedLevels = data.addedLevel;

        // Both level lists must have at least one entry, since the result of max_element is
        // dereferenced.
        const auto loudest = juce::jmax (*std::max_element (inputLevels.begin(), inputLevels.end()),
                                         *std::max_element (addedLevels.begin(), addedLevels.end()));
        // Rounds up to the next 12 dB line, but not below 0. A loudest level of 3 gives 12 and a
        // range down to -84; one of -20 gives 0 and -96.
        const auto top = juce::jmax (0.0f, std::ceil (loudest / 12.0f) * 12.0f);
        const auto bottom = top - levelRangeDecibels;
        const auto yFor = [&] (float decibels)
        {
            // Levels under the range are held at the bottom edge, so silence does not run out of
            // the panel.
            return juce::jmap (juce::jlimit (bottom, top, decibels), bottom, top, panel.getBottom(), panel.getY());
        };

        // Multiples of 12 are exact in a float, so the last pass hits bottom exactly and its line
        // is not lost to rounding.
        for (auto decibels = top; decibels >= bottom; decibels -= 12.0f)
            paintYLabel (panel, yFor (decibels), juce::String (juce::roundToInt (decibels)));

        paintYTitle (panel, "dBFS");

        // Builds either an area or a line. The closed form starts at the bottom left corner and
        // returns along the bottom edge, so the fill reaches down to it; the open form starts at
        // the first level.
        const auto curve = [&] (const std::vector<float>& levels, bool closed)
        {
            juce::Path path;
            path.startNewSubPath (panel.getX(), closed ? panel.getBottom() : yFor (levels.front()));

            for (int column = 0; column < (int) levels.size(); ++column)
                path.lineTo (panel.getX() + (float) column + 0.5f, yFor (levels[(size_t) column]));

            if (closed)
            {
                path.lineTo (panel.getRight(), panel.getBottom());
                path.closeSubPath();
            }

            return path;
        };

        g.setColour (Palette::inputLevel);
        // Filled before the curve is stroked, so that the added level stays visible on top of the
        // input.
        g.fillPath (curve (inputLevels, true));

        g.setColour (Palette::rattle);
        g.strokePath (curve (addedLevels, false), juce::PathStrokeType (2.0f));

        paintInputEnd (panel);
        paintLegend (panel);
    }

    void paintLegend (juce::Rectangle<float> panel)
    {
        struct Entry { juce::Colour colour; juce::String text; };
        const Entry entries[] = { { Palette::inputLevel, "input" },
                                  { Palette::rattle, "added by Ondravell (output minus dry input)" },
                                  { Palette::marker, "end of input" } };

        g.setFont (fonts.regular (13.0f));
        auto x = panel.getRight();

        // Laid out from the right edge leftwards, so the entries are taken last to first and still
        // read in their listed order.
        for (int i = (int) std::size (entries); --i >= 0;)
        {
            const auto textWidth = (float) fonts.regular (13.0f).getStringWidth (entries[i].text) + 4.0f;
            x -= textWidth;
            const auto y = panel.getY() - 22.0f;

            g.setColour (Palette::mutedText);
            g.drawText (entries[i].text, juce::Rectangle<float> (x, y, textWidth, 18.0f), juce::Justification::centredLeft);

            // The 14 pixel swatch starts 20 left of the text, leaving a gap of 6; the next 18
            // separate it from the entry before.
            x -= 20.0f;
            g.setColour (entries[i].colour);
            g.fillRect (juce::Rectangle<float> (x, y + 4.0f, 14.0f, 10.0f));
            x -= 18.0f;
        }
    }

    void paintTimeLabels (juce::Rectangle<float> lowestPanel)
    {
        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));

        const auto step = axis.tickStep (70.0f);

        // The small allowance keeps a label that falls on the very end: repeated addition drifts,
        // and 0.1 added three times comes out slightly above 0.3.
        for (auto t = 0.0; t <= axis.duration + 1.0e-9; t += step)
        {
            const auto x = axis.xFor (t);
            g.drawVerticalLine (juce::roundToInt (x), lowestPanel.getBottom(), lowestPanel.getBottom() + 5.0f);
            g.drawText (secondsText (t), juce::Rectangle<float> (x - 30.0f, lowestPanel.getBottom() + 7.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
        }

        g.drawText ("time (s)", juce::Rectangle<float> (axis.left, lowestPanel.getBottom() + 30.0f, axis.right - axis.left, 20.0f),
                    juce::Justification::centred);
    }

    // The image context and the data are only referred to, so both must outlive the painter.
    juce::Graphics& g;
    const PlotData& data;
    DejaVuFonts fonts;
    // Holds until paint() sets the real axis; the values only avoid a zero duration.
    TimeAxis axis { 0.0f, 1.0f, 1.0 };
    double inputEnd = 0.0;
};
}

//==============================================================================
juce::Image Plot::draw (const PlotData& data)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    // The painter lives for this one statement, well within the lifetime of g and data.
    Painter (g, data).paint();
    return image;
}

// Encodes into memory, so an encoding failure is reported before any file is involved.
juce::MemoryBlock Plot::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, encoded))
        throw RenderError ("cannot encode the picture as PNG");

    return encoded.getMemoryBlock();
}
