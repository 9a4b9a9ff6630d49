#include "BrushedPanel.h"

//==============================================================================
void BrushedPanel::fill (juce::Image& image, juce::int64 seed, int scale)
{
    juce::Random random (seed);
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    const auto cx = (float) w * 0.5f;
    const auto cy = (float) h * 0.42f;
    const auto maxDistance = std::hypot (cx, (float) h - cy);

    // With more pixels per design pixel each smoothing step covers less of the panel,
    // so it smooths harder and adds less noise, by as much as keeps the streaks'
    // length and strength what they are at the design size.
    constexpr float designSmoothing = 0.93f, designStreakNoise = 0.05f;
    const auto smoothing = std::pow (designSmoothing, 1.0f / (float) scale);
    const auto streakNoise = designStreakNoise * std::sqrt ((1.0f - smoothing * smoothing)
                                                              / (1.0f - designSmoothing * designSmoothing));

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto rowShade = (random.nextFloat() - 0.5f) * 0.010f;
        auto streak = 0.0f;

        // Warm up the smoothing so that the left edge looks like the rest of the row.
        for (int i = 0; i < 64 * scale; ++i)
            streak = streak * smoothing + (random.nextFloat() - 0.5f) * streakNoise;

        for (int x = 0; x < w; ++x)
        {
            streak = streak * smoothing + (random.nextFloat() - 0.5f) * streakNoise;
            const auto grain = (random.nextFloat() - 0.5f) * 0.012f;

            const auto fallOff = 0.158f - 0.050f * (float) y / (float) h;
            const auto d = std::hypot ((float) x - cx, (float) y - cy) / maxDistance;
            const auto vignette = 1.0f - 0.38f * d * d;
            const auto v = juce::jlimit (0.0f, 1.0f, (fallOff + rowShade + 0.35f * streak + grain) * vignette);

            pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (v * 0.97f, v * 0.99f, v * 1.04f, 1.0f));
        }
    }
}
