#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

//==============================================================================
/**
    The bubble that shows a knob's value while it moves: a BubbleMessageComponent
    in a desktop window of its own, so that it can stick out of the editor, made as a
    pop-up that window managers leave alone.

    Its window is opaque, and it paints the part of the editor it covers before the
    bubble and its shadow. An X server without compositing cannot show a window's
    transparent pixels as whatever lies beneath (they come out black, a box round
    the bubble), so the bubble brings the editor's pixels along instead, and looks
    there as it looks on a compositing desktop. Where it sticks out of the editor it
    shows the editor's dark panel colour.

    When it goes, or moves to another knob, it has the editor repaint where it was.
    Without compositing the editor learns of that from an expose event only, and
    Xlib can hold the event in its queue (read there while JUCE waited for a reply)
    until the next one arrives, so that the bubble's picture stayed on the editor.
*/
class ValueBubble  : public juce::BubbleMessageComponent
{
public:
    /** A bubble shown over the given component, which must outlive it. */
    explicit ValueBubble (juce::Component& componentBeneath);
    ~ValueBubble() override;

    /** Shows the text above the knob, pointing at it, for a second after the latest
        call; a mouse click anywhere takes it away sooner. It joins the desktop on its
        first call. */
    void show (juce::Component& knob, const juce::String& text);

    void paint (juce::Graphics&) override;
    void moved() override;
    void resized() override;
    void visibilityChanged() override;

    /** The colour it shows where it sticks out of the component beneath. */
    static constexpr juce::uint32 outsideColour = 0xff1c1c1e;

private:
    void paintBubbleWithItsShadow (juce::Graphics&);
    void areaChanged();
    void repaintBeneath (juce::Rectangle<int> screenArea);

    juce::Component& beneath;

    // The bubble's own shadow, applied to the bubble alone rather than to the whole
    // opaque window, whose shadow would lie outside it.
    juce::ImageEffectFilter* const bubbleShadow;

    // Where it was last shown, in screen coordinates.
    juce::Rectangle<int> shownArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBubble)
};
