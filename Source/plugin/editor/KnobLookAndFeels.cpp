#include "KnobLookAndFeels.h"

#include <BinaryData.h>

namespace
{
    constexpr int lastFrame = 127;

    /** Rounds the value's linear position in the slider's range to the nearest
        frame, halves upwards. The proportional position the slider passes in
        is deliberately not used: it includes the slider's skew. */
    int frameIndexFor (const juce::Slider& slider)
    {
        const auto proportion = (slider.getValue() - slider.getMinimum())
                                  / (slider.getMaximum() - slider.getMinimum());

        return (int) (proportion * (double) lastFrame + 0.5);
    }

    void drawFilmStripFrame (juce::Graphics& g, ArtworkImage& strip, juce::Slider& slider)
    {
        // The frame covers the whole component, which only holds while there is no text
        // box; for a slider that already has none this is a no-op and causes no repaint.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        const auto w = slider.getWidth();
        const auto h = slider.getHeight();

        strip.drawArea (g, { 0, 0, w, h }, { 0, frameIndexFor (slider) * h });
    }
}

//==============================================================================
BigKnob::BigKnob()
    : strip (BinaryData::bigKnob_png, BinaryData::bigKnob_pngSize,
             BinaryData::bigKnob2x_png, BinaryData::bigKnob2x_pngSize)
{
}

BigKnob::~BigKnob() = default;

void BigKnob::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    drawFilmStripFrame (g, strip, slider);
}

//==============================================================================
MidKnob::MidKnob()
    : strip (BinaryData::midKnob_png, BinaryData::midKnob_pngSize,
             BinaryData::midKnob2x_png, BinaryData::midKnob2x_pngSize)
{
}

MidKnob::~MidKnob() = default;

void MidKnob::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    drawFilmStripFrame (g, strip, slider);
}

//==============================================================================
SmallKnob::SmallKnob()
    : strip (BinaryData::smallKnob_png, BinaryData::smallKnob_pngSize,
             BinaryData::smallKnob2x_png, BinaryData::smallKnob2x_pngSize)
{
}

SmallKnob::~SmallKnob() = default;

void SmallKnob::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    drawFilmStripFrame (g, strip, slider);
}
