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

//==============================================================================
/*  How the rattle of one hit rises and falls at the default settings: what the chain
    adds (WET 1), as a 5 ms RMS envelope relative to its own peak, against the time
    after the hit's own peak. The figures are those of the wire bands (2-10 kHz) of
    recorded snares: real wires peak with the stick and fall about 20 dB in 100 ms.
*/
namespace
{
    struct DecayPoint
    {
        int msAfterHit;
        float lowestDb, highestDb;
    };

    constexpr DecayPoint rattleDecay[] = { { 25, -10.0f, -6.0f }, { 50, -14.0f, -10.0f }, { 100, -24.0f, -18.0f },
                                           { 150, -32.0f, -26.0f }, { 200, -40.0f, -33.0f }, { 300, -52.0f, -44.0f } };

    constexpr int latestPeakMs = 15;          // after the hit's peak
    constexpr float plateauDb = 1.5f;          // no longer than plateauMs within this of the peak
    constexpr int plateauMs = 10;

    /*  The rattle follows the hit's low end (what the follower hears through LP_PRE's
        100 Hz), so a hit's own swells come through. The synthetic hit has none: its
        rattle holds the table and rises by no more than the ripple of its tone beating
        with the response's body. The recorded hit's low end holds at -8 dB from 15 to
        45 ms and swells by 4-6 dB at 100 and 200 ms, which no response can take out. */
    struct Tolerance
    {
        float decayAllowanceDb;     // beyond the table, either way
        float largestRiseDb;        // above any earlier point, once falling
    };

    constexpr Tolerance syntheticHitTolerance { 0.0f, 3.5f }, recordedHitTolerance { 2.0f, 5.0f };

    constexpr int envelopeWindowMs = 5;

    // How far under the snare's rattle the kick's and the floor tom's lie at the default
    // settings, as the first release's response put them, and how far that may move.
    constexpr float drumUnderSnareDb = 3.9f, drumUnderSnareToleranceDb = 3.0f;

    /** The 5 ms RMS level in dB of every channel-0 millisecond, power-averaged over
        several renders with other noise, so that the envelope, not one noise's
        grain, is what is measured. */
    std::vector<float> rattleEnvelope (const juce::AudioBuffer<float>& hit, double sampleRate, float gainDb = 0.0f)
    {
        constexpr int numSeeds = 8;
        const auto hop = juce::roundToInt (sampleRate / 1000.0);
        const auto window = envelopeWindowMs * hop;
        std::vector<double> power;

        for (int seed = 1; seed <= numSeeds; ++seed)
        {
            OndravellAudioProcessor processor;
            processor.wetParam->setValue (processor.wetParam->getValueForText ("1"));
            processor.setNoiseSeed (seed);

            juce::AudioBuffer<float> input (hit);
            input.applyGain (juce::Decibels::decibelsToGain (gainDb));
            const auto rattle = Renderer::render (processor, input, sampleRate, 512, 0);

            power.resize ((size_t) ((rattle.getNumSamples() - window) / hop), 0.0);

            for (size_t i = 0; i < power.size(); ++i)
            {
                const auto rms = rattle.getRMSLevel (0, (int) i * hop, window);
                power[i] += (double) rms * rms / numSeeds;
            }
        }

        std::vector<float> levels;

        for (auto p : power)
            levels.push_back ((float) (10.0 * std::log10 (std::max (p, 1.0e-30))));

        return levels;
    }

    int loudestMillisecond (const juce::AudioBuffer<float>& hit, double sampleRate)
    {
        const auto hop = juce::roundToInt (sampleRate / 1000.0);
        const auto window = envelopeWindowMs * hop;
        int loudest = 0;

        for (int ms = 0; (ms + envelopeWindowMs) * hop <= hit.getNumSamples(); ++ms)
            if (hit.getRMSLevel (0, ms * hop, window) > hit.getRMSLevel (0, loudest * hop, window))
                loudest = ms;

        return loudest;
    }

    /** A hit peaking at -0.1 dBFS, as a producer's normalised sample. */
    juce::AudioBuffer<float> normalised (juce::AudioBuffer<float> hit)
    {
        hit.applyGain (juce::Decibels::decibelsToGain (-0.1f) / hit.getMagnitude (0, hit.getNumSamples()));
        return hit;
    }

    /** A snare-like hit of our own: the head's tone and a burst of noise, each with a
        loud first few milliseconds and a quieter ring behind them that dies as a
        recorded snare's wires do, about 20 dB in 100 ms. */
    juce::AudioBuffer<float> syntheticSnareHit (double sampleRate)
    {
        juce::AudioBuffer<float> hit (1, (int) sampleRate);
        juce::Random random (42);

        const auto twoStage = [] (double t, double firstSeconds, double ringLevel, double ringSeconds)
        {
            return std::exp (-t / firstSeconds) + ringLevel * std::exp (-t / ringSeconds);
        };

        for (int i = 0; i < hit.getNumSamples(); ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto head = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 200.0 * t) * twoStage (t, 0.008, 0.2, 0.07);
            const auto noise = (random.nextDouble() * 2.0 - 1.0) * twoStage (t, 0.004, 0.15, 0.07);
            hit.setSample (0, i, (float) (head + noise));
        }

        return normalised (hit);
    }

    juce::AudioBuffer<float> recordedHit (const juce::String& name, double& sampleRate)
    {
        auto file = readAudioFile (juce::File (ONDRAVELL_DEMO_KIT).getChildFile (name));
        sampleRate = file.sampleRate;
        return file.samples;
    }
}

TEST (SnareRattle, EachHitsRattlePeaksWithTheHitAndDecaysAsRecordedWiresDo)
{
    double kitRate = 0.0;
    const auto recorded = normalised (recordedHit ("Snare-Hard.wav", kitRate));

    const struct { const char* name; juce::AudioBuffer<float> hit; double sampleRate; Tolerance tolerance; } hits[] = {
        { "recorded hard snare", recorded, kitRate, recordedHitTolerance },
        { "synthetic snare", syntheticSnareHit (44100.0), 44100.0, syntheticHitTolerance }
    };

    for (const auto& [name, hit, sampleRate, tolerance] : hits)
    {
        SCOPED_TRACE (name);
        const auto levels = rattleEnvelope (hit, sampleRate);
        const auto hitPeak = loudestMillisecond (hit, sampleRate);
        const auto peak = (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
        const auto peakDb = levels[(size_t) peak];

        EXPECT_GE (peak, hitPeak - 2);
        EXPECT_LE (peak, hitPeak + latestPeakMs);

        for (const auto& point : rattleDecay)
        {
            const auto db = levels[(size_t) (hitPeak + point.msAfterHit)] - peakDb;
            EXPECT_GE (db, point.lowestDb - tolerance.decayAllowanceDb) << point.msAfterHit << " ms";
            EXPECT_LE (db, point.highestDb + tolerance.decayAllowanceDb) << point.msAfterHit << " ms";
        }

        // No hold: the stretch near the peak is short ...
        int firstNearPeak = peak, lastNearPeak = peak;

        for (int ms = 0; ms < (int) levels.size(); ++ms)
            if (levels[(size_t) ms] > peakDb - plateauDb)
                firstNearPeak = std::min (firstNearPeak, ms), lastNearPeak = std::max (lastNearPeak, ms);

        EXPECT_LE (lastNearPeak - firstNearPeak, plateauMs);

        // ... and from there down to the last point of the table it only falls.
        auto lowestSoFar = peakDb, largestRise = 0.0f;

        for (auto ms = peak; ms <= hitPeak + rattleDecay[std::size (rattleDecay) - 1].msAfterHit; ++ms)
        {
            largestRise = std::max (largestRise, levels[(size_t) ms] - lowestSoFar);
            lowestSoFar = std::min (lowestSoFar, levels[(size_t) ms]);
        }

        EXPECT_LE (largestRise, tolerance.largestRiseDb);
    }
}

TEST (SnareRattle, TheRattleFollowsTheLevelOfTheHitDecibelForDecibel)
{
    double sampleRate = 0.0;
    const auto hit = normalised (recordedHit ("Snare-Hard.wav", sampleRate));
    std::vector<std::pair<float, float>> inputAndRattle;

    for (auto inputDb : { -40.0f, -30.0f, -20.0f, -10.0f, 0.0f })
    {
        const auto levels = rattleEnvelope (hit, sampleRate, inputDb + 0.1f);
        inputAndRattle.emplace_back (inputDb, *std::max_element (levels.begin(), levels.end()));
    }

    // Between any two levels, and up to a hit at full scale, the rattle moves by as many
    // decibels as the input: the envelope is nowhere held at its limit.
    for (size_t i = 1; i < inputAndRattle.size(); ++i)
    {
        const auto slope = (inputAndRattle[i].second - inputAndRattle[i - 1].second)
                         / (inputAndRattle[i].first - inputAndRattle[i - 1].first);
        EXPECT_GE (slope, 0.9f) << inputAndRattle[i].first << " dBFS";
        EXPECT_LE (slope, 1.1f) << inputAndRattle[i].first << " dBFS";
    }
}

TEST (SnareRattle, TheKickAndTheFloorTomBringAFainterBuzzThanTheSnare)
{
    // The kit's own recordings at their own levels, as a drum track holds them.
    const auto peakRattle = [] (const char* name)
    {
        double sampleRate = 0.0;
        const auto hit = recordedHit (name, sampleRate);
        const auto levels = rattleEnvelope (hit, sampleRate);
        return *std::max_element (levels.begin(), levels.end());
    };

    const auto snare = peakRattle ("Snare-Hard.wav");

    for (auto* drum : { "Kick-Hard.wav", "TomFloor-Hard.wav" })
    {
        const auto underSnare = snare - peakRattle (drum);
        EXPECT_NEAR (underSnare, drumUnderSnareDb, drumUnderSnareToleranceDb) << drum;
    }
}
