#pragma once

#include <juce_graphics/juce_graphics.h>

#include <BinaryData.h>

/** An embedded picture at one of the sizes it comes in. */
struct Picture
{
    const char* data;
    int size;

    juce::Image decode() const    { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }
};

/** The editor's pictures at their design size and at twice that, for HiDPI screens. */
struct ArtworkAtScale
{
    int scale;
    Picture background, logo, bigKnob, midKnob, smallKnob;
};

inline const ArtworkAtScale artworkAtScales[] = {
    { 1, { BinaryData::background_png,   BinaryData::background_pngSize },
         { BinaryData::logo_png,         BinaryData::logo_pngSize },
         { BinaryData::bigKnob_png,      BinaryData::bigKnob_pngSize },
         { BinaryData::midKnob_png,      BinaryData::midKnob_pngSize },
         { BinaryData::smallKnob_png,    BinaryData::smallKnob_pngSize } },
    { 2, { BinaryData::background2x_png, BinaryData::background2x_pngSize },
         { BinaryData::logo2x_png,       BinaryData::logo2x_pngSize },
         { BinaryData::bigKnob2x_png,    BinaryData::bigKnob2x_pngSize },
         { BinaryData::midKnob2x_png,    BinaryData::midKnob2x_pngSize },
         { BinaryData::smallKnob2x_png,  BinaryData::smallKnob2x_pngSize } },
};
