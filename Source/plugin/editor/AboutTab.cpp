/*
 * Builds and draws a card of fixed size. The constructor creates the text lines, link and logos,
 * then sets the size, which runs resized() to place the children; paint() draws the backdrop, the
 * border and one of the two logos behind them. The children must exist before the size is set,
 * because resized() uses them without a null check.
 */
#include "AboutTab.h"
#include "ArtworkImage.h"
#include "EditorLayout.h"

#include <BinaryData.h>

namespace
{
    const char* const webAddressText = "halvenbrook.example";
    const char* const webSiteUrl     = "https://halvenbrook.example/";
    const char* const creditText     = "Snare rattle that follows your drums.";

    // The version the hosts read too: the project's, which the build hands to every
    // target that compiles the plug-in's code.
    const char* const versionText    = JucePlugin_Name " v" JucePlugin_VersionString;

    /** A single-line, read-only label that looks like plain text on the card: every
        colour that could show an editing state is fully transparent. */
    std::unique_ptr<juce::TextEditor> makeTextLine (const juce::String& text)
    {
        // This string is the component's name, not text that appears on the card.
        auto editor = std::make_unique<juce::TextEditor> ("new text editor");

        editor->setMultiLine (false);
        editor->setReturnKeyStartsNewLine (false);
        editor->setReadOnly (true);
        editor->setScrollbarsShown (false);
        editor->setCaretVisible (false);
        editor->setPopupMenuEnabled (false);
        // Colours are ARGB: alpha 0xdf is 223 of 255, so the white text is about 87% opaque.
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xdfffffff));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
        // Read-only text can still be selected with the mouse; zero alpha keeps the selection from
        // showing.
        editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x001111ee));
        editor->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00ff0000));
        editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0x00000000));

        // The toolkit's default look outlines text editors; on the card they must read as plain text.
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        // The text goes in last because a TextEditor colours text as it is inserted: a text colour
        // set afterwards would not reach it.
        editor->setText (text);

        return editor;
    }
}

//==============================================================================
aboutTab::aboutTab()
{
    linkButton = std::make_unique<juce::HyperlinkButton> (juce::translate (webAddressText), juce::URL (webSiteUrl));
    // The card only refers to its children; the unique_ptr members own them.
    addAndMakeVisible (linkButton.get());
    linkButton->setTooltip (juce::translate (webSiteUrl));
    linkButton->setButtonText (juce::translate (webAddressText));
    linkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xccffffff));

    creditEditor = makeTextLine (juce::translate (creditText));
    addAndMakeVisible (creditEditor.get());

    versionEditor = makeTextLine (juce::translate (versionText));
    addAndMakeVisible (versionEditor.get());

    // Either logo is null if its data cannot be decoded, which paint() allows for.
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::logo_png, BinaryData::logo_pngSize);
    doubleSizeLogoDrawable = juce::Drawable::createFromImageData (BinaryData::logo2x_png, BinaryData::logo2x_pngSize);

    setSize (EditorLayout::aboutCardWidth, EditorLayout::aboutCardHeight);
}

aboutTab::~aboutTab()
{
    linkButton = nullptr;
    creditEditor = nullptr;
    versionEditor = nullptr;
    logoDrawable = nullptr;
    doubleSizeLogoDrawable = nullptr;
}

//==============================================================================
void aboutTab::paint (juce::Graphics& g)
{
    // Both points share x = 160, so the gradient runs straight down the card's 200 pixels, black
    // going from alpha 209 to 214 of 255.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xd1000000), 160.0f, 0.0f,
                                             juce::Colour (0xd6000000), 160.0f, 200.0f,
                                             false));
    g.fillRect (getLocalBounds());

    g.setColour (juce::Colour (0x3cffffff));
    g.drawRect (getLocalBounds(), 1);

    // Without a usable larger logo, a HiDPI screen gets the design-size one.
    auto* logo = (drawsAboveDesignResolution (g) && doubleSizeLogoDrawable != nullptr) ? doubleSizeLogoDrawable.get()
                                                                                       : logoDrawable.get();

    // Stretching to one fixed box gives both logos the same place and size, whatever their pixel
    // counts.
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<int> (124, 20, 80, 80).toFloat(),
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}

void aboutTab::resized()
{
    linkButton->setBounds (88, 168, 150, 16);
    // This box spans y 130 to 154 and the version's 115 to 139, so they overlap by 9 pixels; their
    // transparent backgrounds keep either from covering the other's text.
    creditEditor->setBounds (48, 130, 232, 24);
    versionEditor->setBounds (108, 115, 112, 24);
}
