#pragma once

#include "../PluginProcessor.h"
#include "KnobLookAndFeels.h"
#include "AboutTab.h"
#include "ArtworkImage.h"
#include "EditorLayout.h"
#include "ValueBubble.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>

//==============================================================================
/**
    The plug-in window: the background art, nine film-strip knobs, a value
    bubble that shows the parameter's text while a knob moves, and the about
    panel that a click on the product name shows.

    Knob changes go to the host as normalised values; everything else that
    moves a parameter (automation, restored state) reaches the knobs through a
    100 ms poll, so the editor needs no listener on the processor.
*/
class OndravellAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                       public juce::Slider::Listener,
                                       public juce::Timer
{
public:
    explicit OndravellAudioProcessorEditor (OndravellAudioProcessor&);
    ~OndravellAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void timerCallback() override;

    /** The text the value bubble shows for a parameter at a normalised value: the
        parameter's value text, one space and its unit label (so a parameter without
        a label shows a trailing space). */
    static juce::String valueBubbleText (const juce::AudioProcessorParameter&, float normalisedValue);

    static constexpr int numKnobs = EditorLayout::numKnobs;

private:
    //==============================================================================
    juce::AudioProcessorParameter& parameterForKnob (int knobIndex) const;
    juce::AudioProcessorParameter* parameterForSlider (const juce::Slider*) const;
    juce::LookAndFeel& lookAndFeelForKnob (int knobIndex);

    OndravellAudioProcessor& audioProcessor;

    BigKnob bigKnobLook;
    MidKnob midKnobLook;
    SmallKnob smallKnobLook;

    // Drawn from its double-size picture on HiDPI screens, over the same logical pixels.
    ArtworkImage background;

    // In the order of the knob table; deleted in the destructor's body, while the
    // look-and-feels they point to still exist.
    std::array<std::unique_ptr<juce::Slider>, numKnobs> knobs;

    // Lives on the desktop as a window of its own, which it joins when first shown.
    std::unique_ptr<ValueBubble> valueBubble;

    aboutTab aboutPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndravellAudioProcessorEditor)
};
