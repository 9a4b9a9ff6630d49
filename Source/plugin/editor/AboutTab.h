#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    The translucent card that the editor lays over itself when the product name
    is clicked: the maker's logo, the product name and version, a credit line
    and a link to the maker's web site. It only displays; nothing on it changes
    the plug-in.
*/
class aboutTab  : public juce::Component
{
public:
    aboutTab();
    ~aboutTab() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    std::unique_ptr<juce::TextEditor> creditEditor;
    std::unique_ptr<juce::TextEditor> versionEditor;
    std::unique_ptr<juce::Drawable> logoDrawable;

    // The same logo at twice the size, for HiDPI screens; drawn into the same 80 x 80
    // logical pixels.
    std::unique_ptr<juce::Drawable> doubleSizeLogoDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (aboutTab)
};
