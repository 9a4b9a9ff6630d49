#include "RenderTestHelpers.h"

#include "AudioFiles.h"
#include "FactoryBank.h"
#include "ParameterText.h"
#include "Renderer.h"
#include "support/RattleComparison.h"

/*  At 88.2 kHz and above the chain must sound as it does at the rate a power of two
    below: every factory preset and the defaults, on two drum loops, rendered at a base
    rate and at its multiples, compared in what the chain added to the input.
*/
namespace
{
    struct RateFamily
    {
        double base, high;
    };

    constexpr RateFamily rateFamilies[] = { { 44100.0, 88200.0 }, { 44100.0, 176400.0 },
                                            { 48000.0, 96000.0 }, { 48000.0, 192000.0 } };

    using RattleComparison::Added;

    using Settings = std::vector<std::pair<juce::String, juce::String>>;

    Added renderAdded (const Settings& settings, const juce::AudioBuffer<float>& input, double sampleRate)
    {
        OndravellAudioProcessor processor;

        for (const auto& [id, value] : settings)
            ParameterText::apply (processor, id, value);

        processor.setNoiseSeed (1);
        const auto tail = Renderer::samplesIn (Renderer::suggestedTailSeconds (processor, sampleRate), sampleRate);
        const auto output = Renderer::render (processor, input, sampleRate, 512, tail);
        const auto dryGain = processor.getChainBlend().dryGain();

        Added added { std::vector<float> ((size_t) output.getNumSamples()), sampleRate };

        for (int i = 0; i < output.getNumSamples(); ++i)
            added.samples[(size_t) i] = output.getSample (0, i) - (i < input.getNumSamples() ? dryGain * input.getSample (0, i) : 0.0f);

        return added;
    }

    /** A drum loop at every rate of the families, each resampled from the loop's own
        by sox at its very high quality, as a producer's session at that rate holds it. */
    class LoopAtEveryRate
    {
    public:
        explicit LoopAtEveryRate (const juce::File& loop)
        {
            for (const auto& family : rateFamilies)
                for (auto rate : { family.base, family.high })
                    if (loops.count (rate) == 0)
                        loops[rate] = resampled (loop, rate);
        }

        const juce::AudioBuffer<float>& at (double rate) const   { return loops.at (rate); }

    private:
        juce::AudioBuffer<float> resampled (const juce::File& loop, double rate)
        {
            const auto file = scratch / (juce::String (rate) + ".wav");
            const auto run = runCommand ({ "sox", loop.getFullPathName(), "-b", "32", "-e", "floating-point",
                                           file.getFullPathName(), "rate", "-v", juce::String (juce::roundToInt (rate)) });
            EXPECT_EQ (run.exitCode, 0) << run.output;
            return readAudioFile (file).samples;
        }

        ScratchFolder scratch;
        std::map<double, juce::AudioBuffer<float>> loops;

        JUCE_DECLARE_NON_COPYABLE (LoopAtEveryRate)
    };

    /** The demo's loop, sequenced from the GM rock kit by the demo's own script. */
    juce::File demoLoop (const ScratchFolder& scratch)
    {
        const auto loop = scratch / "demo.wav";
        const auto run = runCommand ({ "python3", ONDRAVELL_SOURCE_DIR "/tools/demo/make_drum_loop.py", loop.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return loop;
    }

    /** Two bars of another kit, Debian's TR-808 emulation: kick, snare, low tom, at
        112 BPM and three velocities. */
    juce::File eightOhEightLoop (const ScratchFolder& scratch)
    {
        const juce::File kit ("/usr/share/hydrogen/data/drumkits/TR808EmulationKit");
        const struct { int sixteenth; const char* drum; float gain; } hits[] = {
            { 0, "808_Kick_Long", 1.0f }, { 4, "808_Snare_1", 0.9f }, { 7, "808_Snare_2", 0.3f },
            { 8, "808_Kick_Short", 0.8f }, { 12, "808_Snare_1", 1.0f }, { 16, "808_Kick_Long", 0.9f },
            { 20, "808_Snare_2", 0.6f }, { 22, "808_Tom_Low", 0.7f }, { 24, "808_Kick_Long", 1.0f },
            { 28, "808_Snare_1", 1.0f }
        };

        const auto sampleRate = readAudioFile (kit.getChildFile ("808_Kick_Long.flac")).sampleRate;
        const auto sixteenth = sampleRate * 60.0 / 112.0 / 4.0;
        juce::AudioBuffer<float> loop (1, (int) (36 * sixteenth));
        loop.clear();

        for (const auto& hit : hits)
        {
            const auto drum = readAudioFile (kit.getChildFile (juce::String (hit.drum) + ".flac")).samples;
            const auto start = (int) (hit.sixteenth * sixteenth);
            loop.addFrom (0, start, drum, 0, 0, juce::jmin (drum.getNumSamples(), loop.getNumSamples() - start), hit.gain * 0.5f);
        }

        const auto file = scratch / "808.wav";
        writeWav (file, loop, sampleRate, 32);
        return file;
    }

    std::vector<std::pair<juce::String, Settings>> everySetting()
    {
        std::vector<std::pair<juce::String, Settings>> settings { { "defaults", { { "WET", "1" } } } };

        for (const auto& preset : FactoryBank::builtIn())
        {
            const auto values = FactoryBank::settingsOf (preset);
            Settings pairs;

            for (const auto& id : values.getAllKeys())
                pairs.emplace_back (id, values[id]);

            settings.emplace_back (preset.name, pairs);
        }

        return settings;
    }
}

TEST (SampleRates, AtHighRatesEveryPresetSoundsAsAtTheRateAPowerOfTwoBelow)
{
    ScratchFolder scratch;
    const LoopAtEveryRate demo (demoLoop (scratch)), eightOhEight (eightOhEightLoop (scratch));
    const std::pair<const char*, const LoopAtEveryRate*> loops[] = { { "demo loop", &demo }, { "808 loop", &eightOhEight } };

    for (const auto& [setting, values] : everySetting())
    {
        for (const auto& [loopName, loop] : loops)
        {
            std::map<double, Added> baseRenders;

            for (const auto& family : rateFamilies)
            {
                SCOPED_TRACE (setting + ", " + loopName + ", " + juce::String (family.high) + " Hz against " + juce::String (family.base) + " Hz");

                if (baseRenders.count (family.base) == 0)
                    baseRenders.emplace (family.base, renderAdded (values, loop->at (family.base), family.base));

                const auto& base = baseRenders.at (family.base);
                const auto high = renderAdded (values, loop->at (family.high), family.high);

                RattleComparison::expectSameRattle (high, base);
            }
        }
    }
}
