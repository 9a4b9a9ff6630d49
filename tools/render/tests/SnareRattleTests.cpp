#include "RenderTestHelpers.h"

#include "AudioFiles.h"
#include "Renderer.h"

namespace
{
    /** 10 ms RMS level in dBFS of the first channel, one value per millisecond. */
    std::vector<float> levelPerMillisecond (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto hop = juce::roundToInt (sampleRate / 1000.0);
        const auto window = 10 * hop;
        std::vector<float> levels;

        for (int start = 0; start + window <= buffer.getNumSamples(); start += hop)
            levels.push_back (juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, window), -200.0f));

        return levels;
    }

    struct RattleShape
    {
        float peakDb;
        int peakMs;
        int decayMs;     // from the peak until the level stays 40 dB below it
    };

    RattleShape rattleOfSnareHit (const juce::String& releaseMs)
    {
        const auto hit = readAudioFile (juce::File (ONDRAVELL_DEMO_KIT).getChildFile ("Snare-Hard.wav"));

        // WET at 1 leaves only what the chain adds: the rattle.
        OndravellAudioProcessor processor;
        processor.wetParam->setValue (processor.wetParam->getValueForText ("1"));
        processor.releaseParam->setValue (processor.releaseParam->getValueForText (releaseMs));
        processor.setNoiseSeed (11);

        const auto rattle = Renderer::render (processor, hit.samples, hit.sampleRate, 512, (int) hit.sampleRate);
        const auto levels = levelPerMillisecond (rattle, hit.sampleRate);

        const auto peak = std::max_element (levels.begin(), levels.end());
        auto lastLoud = peak;

        for (auto it = peak; it != levels.end(); ++it)
            if (*it > *peak - 40.0f)
                lastLoud = it;

        return { *peak, (int) (peak - levels.begin()), (int) (lastLoud - peak) };
    }
}

TEST (SnareRattle, ARecordedSnareHitRattlesAndTheRattleDecaysWithRelease)
{
    const auto shortRelease = rattleOfSnareHit ("30");
    const auto mediumRelease = rattleOfSnareHit ("300");
    const auto longRelease = rattleOfSnareHit ("1000");

    for (const auto& shape : { shortRelease, mediumRelease, longRelease })
    {
        // The rattle is loud, follows the hit rather than preceding it, and dies away.
        EXPECT_GT (shape.peakDb, -30.0f);
        EXPECT_GT (shape.peakMs, 0);
        EXPECT_LT (shape.peakMs + shape.decayMs, 1900);
    }

    EXPECT_LT (shortRelease.decayMs, mediumRelease.decayMs);
    EXPECT_LT (mediumRelease.decayMs, longRelease.decayMs);
    EXPECT_GT (longRelease.decayMs, 2 * shortRelease.decayMs);
}
