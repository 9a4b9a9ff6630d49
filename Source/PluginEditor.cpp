/*
 * Shows rotary knobs over painted artwork and keeps each knob and its processor parameter in step.
 * Both sides hold normalised 0..1 values: a user's knob move goes through sliderValueChanged to
 * the parameter and pops up a bubble with the value as text, while a timer polls the parameters
 * and moves the knobs silently. One table, indexed like the knobs array, ties a knob to its
 * parameter, look, position and drag feel. The constructor has to fill that array before it sets
 * the window size, because the resize walks through every knob.
 */
#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
    enum class KnobSize { big, mid, small };

    struct KnobDescription
    {
        const char* name;
        // A captureless lambda converts to this plain function pointer, so the constant table can
        // pick a parameter from whichever processor the editor is given. parameterForKnob
        // dereferences the result, so it must not be null.
        juce::AudioProcessorParameter* (*parameter) (OndravellAudioProcessor&);
        KnobSize size;
        int x, y, width, height;
        // Mouse travel in pixels for the whole 0..1 range: at 500, dragging by 50 pixels moves the
        // knob by about 0.1.
        int dragDistance;
        // Step of the normalised value: 0.01 gives 101 positions from 0 to 1, and 0.0 leaves the
        // knob continuous.
        double interval;
    };

    // Note the two easily confused pairings: "roommix" drives MIX, "mix" drives WET.
    // The bounds are the knob positions painted into the background art.
    const KnobDescription knobTable[OndravellAudioProcessorEditor::numKnobs] =
    {
        { "attack",   [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.attackParam; },   KnobSize::big,    77, 142, 81, 81, 500, 0.0 },
        { "release",  [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.releaseParam; },  KnobSize::big,   204, 141, 81, 81, 500, 0.01 },
        { "gain",     [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.gainParam; },     KnobSize::big,   331, 142, 81, 81, 500, 0.01 },
        { "highpass", [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.hpPostParam; },   KnobSize::mid,    82, 246, 72, 72, 450, 0.01 },
        { "lowpass",  [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.lpPostParam; },   KnobSize::mid,   208, 246, 72, 72, 450, 0.01 },
        { "pan",      [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.panParam; },      KnobSize::mid,   335, 247, 72, 72, 450, 0.01 },
        { "roomsize", [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.roomSizeParam; }, KnobSize::small,  93, 349, 48, 48, 400, 0.01 },
        { "roommix",  [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.mixParam; },      KnobSize::small, 220, 349, 48, 48, 400, 0.01 },
        { "mix",      [] (OndravellAudioProcessor& p) -> juce::AudioProcessorParameter* { return p.wetParam; },      KnobSize::small, 347, 350, 48, 48, 400, 0.01 },
    };

    // Shared by setSize and paint, so the window and the drawn area match; the table's knob bounds
    // use the same coordinates.
    constexpr int editorWidth  = 486;
    constexpr int editorHeight = 465;

    // The product name in the background art, with a margin; bounds inclusive.
    constexpr int logoAreaLeft = 129, logoAreaRight = 357, logoAreaTop = 25, logoAreaBottom = 59;

    constexpr int bubbleFadeOutMs = 500;
    constexpr int bubbleShowMs = 1000;
    // Ten polls a second, so a change made by the host reaches its knob after roughly 100 ms at
    // most while the message thread keeps up.
    constexpr int pollIntervalMs = 100;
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
        const auto& description = knobTable[i];
        auto& parameter = parameterForKnob (i);

        auto knob = std::make_unique<juce::Slider> (description.name);
        // The editor only refers to its child component; ownership passes to the knobs array at
        // the end of this pass.
        addAndMakeVisible (knob.get());
        knob->setRange (0.0, 1.0, description.interval);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->addListener (this);

        knob->setLookAndFeel (&lookAndFeelForKnob (i));
        knob->setMouseDragSensitivity (description.dragDistance);
        // The default is normalised like the knob's range, so it needs no conversion.
        knob->setDoubleClickReturnValue (true, parameter.getDefaultValue());

        knobs[(size_t) i] = std::move (knob);
    }

    valueBubble = std::make_unique<juce::BubbleMessageComponent> (bubbleFadeOutMs);

    // The knobs start at 0: the first tick brings them to their parameters.
    startTimer (pollIntervalMs);

    // This calls resized() at once, which dereferences every entry of knobs, so it has to follow
    // the loop that fills them.
    setSize (editorWidth, editorHeight);

    // Added after the knobs, so that it covers them when shown. addAndMakeVisible also shows it,
    // which is why the hiding comes afterwards.
    addAndMakeVisible (aboutPanel);
    aboutPanel.setVisible (false);
    aboutPanel.setBounds (81, 120, 323, 200);
}

OndravellAudioProcessorEditor::~OndravellAudioProcessorEditor()
{
    // The knobs hold plain pointers to the look-and-feel members, so they go first, whatever order
    // the members are declared in.
    for (auto& knob : knobs)
        knob = nullptr;
}

//==============================================================================
juce::AudioProcessorParameter& OndravellAudioProcessorEditor::parameterForKnob (int knobIndex) const
{
    return *knobTable[knobIndex].parameter (audioProcessor);
}

juce::LookAndFeel& OndravellAudioProcessorEditor::lookAndFeelForKnob (int knobIndex)
{
    switch (knobTable[knobIndex].size)
    {
        case KnobSize::big:   return bigKnobLook;
        case KnobSize::mid:   return midKnobLook;
        case KnobSize::small: return smallKnobLook;
    }

    // Reached only by a size outside the enumeration. Without a default label, compilers can warn
    // when a new size has no case.
    jassertfalse;
    return bigKnobLook;
}

//==============================================================================
void OndravellAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    const auto inLogoArea = position.x >= logoAreaLeft && position.x <= logoAreaRight
                         && position.y >= logoAreaTop  && position.y <= logoAreaBottom;

    // One assignment both opens and closes the panel: a press at (129, 25) shows it, one at (358,
    // 25) hides it again. Presses on a knob go to the knob and leave the panel alone.
    aboutPanel.setVisible (inLogoArea);
}

void OndravellAudioProcessorEditor::paint (juce::Graphics& g)
{
    background.drawArea (g, { 0, 0, editorWidth, editorHeight }, { 0, 0 });
}

void OndravellAudioProcessorEditor::resized()
{
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& description = knobTable[i];
        knobs[(size_t) i]->setBounds (description.x, description.y, description.width, description.height);
    }
}

//==============================================================================
juce::AudioProcessorParameter* OndravellAudioProcessorEditor::parameterForSlider (const juce::Slider* slider) const
{
    // Listener callbacks hand over only the slider, so its address is matched against the array to
    // find the table row. The callers check for the null that an unknown slider gives.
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
        showValueBubble (*slider, valueBubbleText (*parameter, value));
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

void OndravellAudioProcessorEditor::showValueBubble (juce::Slider& slider, const juce::String& text)
{
    // The bubble becomes a desktop window of its own on first use, so it is not clipped to the
    // editor's bounds.
    if (! valueBubble->isOnDesktop())
    {
        valueBubble->addToDesktop (0, nullptr);
        valueBubble->setAlwaysOnTop (true);
    }

    juce::AttributedString attributedText;
    attributedText.setText (text);

    valueBubble->setAllowedPlacement (juce::BubbleComponent::above);
    // The last argument must stay false: true would let the bubble delete itself while valueBubble
    // still owns it.
    valueBubble->showAt (&slider, attributedText, bubbleShowMs, true, false);
}

juce::String OndravellAudioProcessorEditor::valueBubbleText (const juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    return parameter.getText (normalisedValue, 1000) + " " + parameter.getLabel();
}

// Moves the knobs without notification, which keeps this path one-way. Otherwise a host value of
// 0.123, rounded to 0.12 by a knob with a step of 0.01, would return through sliderValueChanged as
// a parameter change and pop up a bubble.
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
