/*
 * Checks which frame of a knob's film strip each of three looks draws for a slider's value, at
 * each artwork scale. A slider is set up per case and drawn to an image, which is compared with
 * the strip frame by frame; the closest frame must be the expected one and match almost exactly.
 */
#include "support/EditorArtwork.h"
#include "support/PixelComparison.h"
#include "plugin/editor/KnobLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
    // One slider set-up and the frame, counted from 0 at the top of the strip, that it must show.
    // A skewMidPoint of 0 leaves the slider linear.
    struct FrameCase
    {
        const char* what;
        double minimum, maximum, skewMidPoint, value;
        int expectedFrame;
    };

    /** Draws a slider with the look-and-feel at `scale` physical pixels per logical pixel
        and returns the frame of the strip (drawn at that scale) that its pixels match best. */
    int frameShownBy (juce::LookAndFeel& look, const juce::Image& strip, int scale, const FrameCase& c, int& difference)
    {
        const auto side = strip.getWidth();

        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setLookAndFeel (&look);
        slider.setBounds (0, 0, side / scale, side / scale);
        // An interval of 0 means no snapping, so 0.003 and 0.004 reach the look as they are.
        slider.setRange (c.minimum, c.maximum, 0.0);

        if (c.skewMidPoint > 0.0)
            slider.setSkewFactorFromMidPoint (c.skewMidPoint);

        slider.setValue (c.value, juce::dontSendNotification);
        const auto rendered = snapshotOf (slider, (float) scale);
        slider.setLookAndFeel (nullptr);

        int bestFrame = -1;
        // One more than an 8-bit channel can differ by. The strict comparison below keeps the
        // earlier frame on a tie.
        difference = 256;

        for (int frame = 0; frame * side < strip.getHeight(); ++frame)
        {
            const auto d = maxPixelDifference (rendered, strip.getClippedImage ({ 0, frame * side, side, side }));

            if (d < difference)
            {
                difference = d;
                bestFrame = frame;
            }
        }

        return bestFrame;
    }
}

TEST (KnobFilmStrips, DrawTheFrameOfTheValuesLinearPositionUnscaled)
{
    BigKnob big;
    MidKnob mid;
    SmallKnob small;

    struct Look { juce::LookAndFeel& look; Picture ArtworkAtScale::* strip; };
    const Look looks[] = {
        { big,   &ArtworkAtScale::bigKnob },
        { mid,   &ArtworkAtScale::midKnob },
        { small, &ArtworkAtScale::smallKnob },
    };

    // The frame is the linear position times 127, rounded: 0.5 gives 63.5, so 64. The skewed case
    // lies a quarter of the way from 20 to 20000, so 31.75 gives 32; its place along the skewed
    // travel, about 0.73, would give 92.
    const FrameCase cases[] = {
        { "minimum",         0.0,     1.0,    0.0, 0.0,   0 },
        { "maximum",         0.0,     1.0,    0.0, 1.0,   127 },
        { "middle",          0.0,     1.0,    0.0, 0.5,   64 },
        { "quarter",         0.0,     1.0,    0.0, 0.25,  32 },
        { "0.003 rounds down", 0.0,   1.0,    0.0, 0.003, 0 },
        { "0.004 rounds up", 0.0,     1.0,    0.0, 0.004, 1 },
        { "skewed, 25 %",   20.0, 20000.0, 1000.0, 20.0 + 0.25 * 19980.0, 32 },
    };

    // On a HiDPI screen the same slider, with the same logical size, shows the frame from
    // the double-size strip.
    for (const auto& artwork : artworkAtScales)
    {
        for (const auto& look : looks)
        {
            const auto strip = (artwork.*look.strip).decode();
            ASSERT_EQ (strip.getHeight(), 128 * strip.getWidth());

            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (strip.getWidth()) + " px at " + juce::String (artwork.scale) + "x, " + c.what);
                int difference = 0;

                EXPECT_EQ (frameShownBy (look.look, strip, artwork.scale, c, difference), c.expectedFrame);
                EXPECT_LE (difference, 1);
            }
        }
    }
}
