#pragma once

#include "ArtworkImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/*
    Rotary knobs drawn from pre-rendered film strips: 128 square frames stacked
    top to bottom, frame 0 at the minimum and frame 127 at the maximum. The
    frame follows the slider's value linearly, so a skew on the slider changes
    how the mouse moves the value but not which picture is shown.

    A slider drawn by one of these must be exactly one frame in size and have
    no text box: the source rectangle is taken from the slider's own size. On a
    screen of more than one pixel per logical pixel the frame comes from the
    strip drawn at twice the size, still over the slider's logical bounds.
*/
class BigKnob  : public juce::LookAndFeel_V3
{
public:
    BigKnob();
    ~BigKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkImage strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigKnob)
};

//==============================================================================
class MidKnob  : public juce::LookAndFeel_V3
{
public:
    MidKnob();
    ~MidKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkImage strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidKnob)
};

//==============================================================================
class SmallKnob  : public juce::LookAndFeel_V3
{
public:
    SmallKnob();
    ~SmallKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkImage strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnob)
};
