#include "ValueBubble.h"

namespace
{
    // JUCE's X11 windows have no opacity, so a fade there would only keep a snapshot of
    // the bubble up in a window of JUCE's for the fade's length, one that leaves its
    // picture on the editor as the bubble's did; there the bubble goes at once.
   #if JUCE_LINUX || JUCE_BSD
    constexpr int fadeOutMs = 0;
   #else
    constexpr int fadeOutMs = 500;
   #endif

    constexpr int showMs = 1000;

    // A pop-up, as JUCE's tooltips are: a window that no window manager frames, places or
    // focuses (on X11 an override-redirect one), and that takes no keys from the host.
    constexpr int windowStyle = juce::ComponentPeer::windowIsTemporary
                              | juce::ComponentPeer::windowIgnoresKeyPresses;
}

//==============================================================================
ValueBubble::ValueBubble (juce::Component& componentBeneath)
    : juce::BubbleMessageComponent (fadeOutMs),
      beneath (componentBeneath),
      bubbleShadow (getComponentEffect())
{
    setComponentEffect (nullptr);
    setOpaque (true);
}

ValueBubble::~ValueBubble() = default;

//==============================================================================
void ValueBubble::show (juce::Component& knob, const juce::String& text)
{
    // Not before: a host may construct the editor before it has a window to put it in,
    // and on an X server without a window manager a desktop window made that early
    // upsets hosts.
    if (! isOnDesktop())
    {
        addToDesktop (windowStyle, nullptr);
        setAlwaysOnTop (true);
    }

    juce::AttributedString attributedText;
    attributedText.setText (text);

    setAllowedPlacement (juce::BubbleComponent::above);
    showAt (&knob, attributedText, showMs, true, false);
}

//==============================================================================
void ValueBubble::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (outsideColour));

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (-beneath.getLocalPoint (this, juce::Point<int>()));
        beneath.paintEntireComponent (g, true);
    }

    paintBubbleWithItsShadow (g);
}

// What Component::paintEntireComponent does for a component with an effect: the
// bubble drawn into a transparent image at the screen's pixel scale, then the shadow
// and the image together drawn over what is already there.
void ValueBubble::paintBubbleWithItsShadow (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto scaledBounds = getLocalBounds() * scale;

    juce::Image bubble (juce::Image::ARGB, scaledBounds.getWidth(), scaledBounds.getHeight(), true);

    {
        juce::Graphics bubbleGraphics (bubble);
        bubbleGraphics.addTransform (juce::AffineTransform::scale ((float) scaledBounds.getWidth() / (float) getWidth(),
                                                                   (float) scaledBounds.getHeight() / (float) getHeight()));
        juce::BubbleMessageComponent::paint (bubbleGraphics);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));

    if (bubbleShadow != nullptr)
        bubbleShadow->applyEffect (bubble, g, scale, 1.0f);
    else
        g.drawImageAt (bubble, 0, 0);
}

//==============================================================================
void ValueBubble::moved()      { areaChanged(); }
void ValueBubble::resized()    { areaChanged(); }

void ValueBubble::areaChanged()
{
    if (isVisible())
        repaintBeneath (shownArea);

    shownArea = getScreenBounds();
}

void ValueBubble::visibilityChanged()
{
    if (isVisible())
        shownArea = getScreenBounds();
    else
        repaintBeneath (shownArea);
}

void ValueBubble::repaintBeneath (juce::Rectangle<int> screenArea)
{
    if (beneath.isShowing() && ! screenArea.isEmpty())
        beneath.repaint (beneath.getLocalArea (nullptr, screenArea));
}
