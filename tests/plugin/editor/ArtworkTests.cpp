/*
 * Decodes five pictures at each artwork scale and checks size, alpha channel and transparent
 * corners against one table of design-scale sizes.
 */
#include "support/EditorArtwork.h"

#include <gtest/gtest.h>

TEST (EditorArtwork, EveryPictureDecodesToItsSize)
{
    // Sizes at the design scale; the HiDPI pictures have twice as many pixels each way.
    struct Row { const char* name; Picture ArtworkAtScale::* picture; int width, height; bool alpha; };
    // Each knob strip is a column of 128 square frames: 81 * 128 = 10368, 72 * 128 = 9216 and 48 *
    // 128 = 6144.
    const Row table[] = {
        { "background", &ArtworkAtScale::background, 486,   465, false },
        { "logo",       &ArtworkAtScale::logo,        80,    80, true },
        { "bigKnob",    &ArtworkAtScale::bigKnob,     81, 10368, true },
        { "midKnob",    &ArtworkAtScale::midKnob,     72,  9216, true },
        { "smallKnob",  &ArtworkAtScale::smallKnob,   48,  6144, true },
    };

    for (const auto& artwork : artworkAtScales)
    {
        for (const auto& row : table)
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (artwork.scale) + "x");
            const auto image = (artwork.*row.picture).decode();
            const auto width = row.width * artwork.scale;
            const auto height = row.height * artwork.scale;

            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), width);
            EXPECT_EQ (image.getHeight(), height);
            EXPECT_EQ (image.hasAlphaChannel(), row.alpha);

            // The logo is round and the knob frames are transparent outside the knob.
            if (row.alpha)
            {
                // The second point uses the width for y as well, so on a strip it is the bottom
                // right corner of the first frame, while on the square logo it is that of the
                // whole picture.
                for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (width - 1, width - 1), juce::Point<int> (0, height - 1) })
                {
                    EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
                }
            }
        }
    }
}
