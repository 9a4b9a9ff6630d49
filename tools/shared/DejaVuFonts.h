#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    DejaVu Sans and DejaVu Sans Bold, loaded straight from Debian's font files
    (fonts-dejavu-core), so that the pictures the tools draw do not depend on
    what a font lookup by family name finds on a machine. Without the files the
    fonts fall back to JUCE's default face; isValid() tells whether that happened.
*/
class DejaVuFonts
{
public:
    DejaVuFonts()
        : regularFace (load ("DejaVuSans.ttf")),
          boldFace (load ("DejaVuSans-Bold.ttf"))
    {
    }

    bool isValid() const    { return regularFace != nullptr && boldFace != nullptr; }

    juce::Font regular (float height, float kerning = 0.0f) const
    {
        return make (regularFace, height, juce::Font::plain).withExtraKerningFactor (kerning);
    }

    juce::Font bold (float height, float kerning = 0.0f) const
    {
        return make (boldFace != nullptr ? boldFace : regularFace, height, juce::Font::bold).withExtraKerningFactor (kerning);
    }

private:
    static juce::Typeface::Ptr load (const juce::String& fileName)
    {
        juce::MemoryBlock data;

        if (! juce::File ("/usr/share/fonts/truetype/dejavu").getChildFile (fileName).loadFileAsData (data))
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    static juce::Font make (juce::Typeface::Ptr face, float height, int fallbackStyle)
    {
        return face != nullptr ? juce::Font (face).withHeight (height) : juce::Font (height, fallbackStyle);
    }

    juce::Typeface::Ptr regularFace, boldFace;
};
