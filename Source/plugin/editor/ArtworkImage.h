#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    True when the graphics context maps one logical pixel onto more than one
    physical pixel: a HiDPI display, or a host that scales the window up. The
    editor's art then comes from its pictures at twice the design size.
*/
inline bool drawsAboveDesignResolution (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f;
}

//==============================================================================
/**
    One picture of the editor's art, embedded at its design size and at twice
    that size. Coordinates are always in design pixels, which are the editor's
    logical pixels; only the picture that supplies them changes with the screen.

    The larger picture is decoded on the first paint that needs it, so an
    editor on an ordinary screen never holds it. If it cannot be decoded, the
    design-size picture is drawn instead.
*/
class ArtworkImage
{
public:
    ArtworkImage (const char* designData, int designDataSize,
                  const char* doubleData, int doubleDataSize)
        : designImage (juce::ImageCache::getFromMemory (designData, designDataSize)),
          doubleSizeData (doubleData),
          doubleSizeDataSize (doubleDataSize)
    {
    }

    /** Copies the area of the picture that starts at `source` and has the size of
        `destination` to `destination`, one design pixel to one logical pixel. */
    void drawArea (juce::Graphics& g, juce::Rectangle<int> destination, juce::Point<int> source)
    {
        if (drawsAboveDesignResolution (g))
        {
            if (const auto& sharper = getDoubleSizeImage(); sharper.isValid())
            {
                g.drawImage (sharper, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                             source.x * 2, source.y * 2, destination.getWidth() * 2, destination.getHeight() * 2, false);
                return;
            }
        }

        g.drawImage (designImage, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                     source.x, source.y, destination.getWidth(), destination.getHeight(), false);
    }

private:
    const juce::Image& getDoubleSizeImage()
    {
        if (! doubleImageLoaded)
        {
            doubleImage = juce::ImageCache::getFromMemory (doubleSizeData, doubleSizeDataSize);
            doubleImageLoaded = true;
        }

        return doubleImage;
    }

    juce::Image designImage;
    const char* doubleSizeData;
    int doubleSizeDataSize;
    juce::Image doubleImage;
    bool doubleImageLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkImage)
};
