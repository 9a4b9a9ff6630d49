#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
    constexpr int pollIntervalMs = 100;

    /** A knob's range: 0 to 1 in steps of `step`, except that the parameter's default is
        a legal value of its own. A double-click sets the knob to the default, and the
        slider snaps whatever it is set to: without the exception a default that lies
        between two steps (RELEASE's 80 ms, HP_POST's 450 Hz) would come back as the
        step beside it. Drags and the mouse wheel still land on steps.
    */
    juce::NormalisableRange<double> knobRange (double step, double defaultValue)
    {
        const juce::NormalisableRange<double> stepped (0.0, 1.0, step);

        juce::NormalisableRange<double> range (0.0, 1.0, nullptr, nullptr,
                                               [stepped, defaultValue] (double, double, double value)
                                               {
                                                   return value == defaultValue ? value : stepped.snapToLegalValue (value);
                                               });
        range.interval = step;
        return range;
    }
}

//==============================================================================
OndravellAudioProcessorEditor::OndravellAudioProcessorEditor (OndravellAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      background (BinaryData::background_png, BinaryData::background_pngSize,
                  BinaryData::background2x_png, BinaryData::background2x_pngSize)
{
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& layout = EditorLayout::knobs[(size_t) i];
        auto& parameter = parameterForKnob (i);

        auto knob = std::make_unique<juce::Slider> (layout.name);
        addAndMakeVisible (knob.get());
        knob->setNormalisableRange (knobRange (layout.interval, parameter.getDefaultValue()));
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->addListener (this);

        knob->setLookAndFeel (&lookAndFeelForKnob (i));
        knob->setMouseDragSensitivity (layout.dragDistance);
        knob->setDoubleClickReturnValue (true, parameter.getDefaultValue());

        knobs[(size_t) i] = std::move (knob);
    }

    valueBubble = std::make_unique<ValueBubble> (*this);

    // The knobs start at 0: the first tick brings them to their parameters.
    startTimer (pollIntervalMs);

    setSize (EditorLayout::width, EditorLayout::height);

    addAndMakeVisible (aboutPanel);
    aboutPanel.setVisible (false);
    aboutPanel.setBounds (EditorLayout::aboutCard());
}

OndravellAudioProcessorEditor::~OndravellAudioProcessorEditor()
{
    for (auto& knob : knobs)
        knob = nullptr;
}

//==============================================================================
juce::AudioProcessorParameter& OndravellAudioProcessorEditor::parameterForKnob (int knobIndex) const
{
    return *audioProcessor.getParameters()[EditorLayout::knobs[(size_t) knobIndex].parameter];
}

juce::LookAndFeel& OndravellAudioProcessorEditor::lookAndFeelForKnob (int knobIndex)
{
    switch (EditorLayout::knobs[(size_t) knobIndex].size)
    {
        case EditorLayout::KnobSize::big:   return bigKnobLook;
        case EditorLayout::KnobSize::mid:   return midKnobLook;
        case EditorLayout::KnobSize::small: return smallKnobLook;
    }

    jassertfalse;
    return bigKnobLook;
}

//==============================================================================
void OndravellAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    aboutPanel.setVisible (EditorLayout::logoArea().contains (e.getPosition()));
}

void OndravellAudioProcessorEditor::paint (juce::Graphics& g)
{
    background.drawArea (g, EditorLayout::window(), { 0, 0 });
}

void OndravellAudioProcessorEditor::resized()
{
    for (int i = 0; i < numKnobs; ++i)
    {
        knobs[(size_t) i]->setBounds (EditorLayout::knobs[(size_t) i].bounds());
    }
}

//==============================================================================
juce::AudioProcessorParameter* OndravellAudioProcessorEditor::parameterForSlider (const juce::Slider* slider) const
{
    for (int i = 0; i < numKnobs; ++i)
        if (knobs[(size_t) i].get() == slider)
            return &parameterForKnob (i);

    return nullptr;
}

void OndravellAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
    {
        const auto value = (float) slider->getValue();
        parameter->setValueNotifyingHost (value);
        valueBubble->show (*slider, valueBubbleText (*parameter, value));
    }
}

// Hosts record automation in touch and latch modes only between these two, so every
// drag and every double-click reset is bracketed by them.
void OndravellAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
        parameter->beginChangeGesture();
}

void OndravellAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
        parameter->endChangeGesture();
}

juce::String OndravellAudioProcessorEditor::valueBubbleText (const juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    return parameter.getText (normalisedValue, 1000) + " " + parameter.getLabel();
}

void OndravellAudioProcessorEditor::timerCallback()
{
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto value = (double) parameterForKnob (i).getValue();
        auto& knob = *knobs[(size_t) i];

        // A host can automate a linear parameter to NaN, which no knob position shows:
        // the knob stays where it is rather than draw a frame from a NaN index.
        if (std::isnan (value))
            continue;

        // The exact compare keeps an idle editor from repainting its knobs.
        if (value != knob.getValue())
            knob.setValue (value, juce::dontSendNotification);
    }
}
