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

    /** A drum loop at every rate of the families, as make-rate-inputs.sh made it before
        the tests ran: resampled from the loop's own rate by sox at its very high quality,
        as a producer's session at that rate holds it. */
    class LoopAtEveryRate
    {
    public:
        explicit LoopAtEveryRate (const juce::String& name)
        {
            for (const auto& family : rateFamilies)
                for (auto rate : { family.base, family.high })
                    if (loops.count (rate) == 0)
                        loops[rate] = read (juce::File (ONDRAVELL_RATE_INPUTS).getChildFile (name + "-" + juce::String (juce::roundToInt (rate)) + ".wav"));
        }

        const juce::AudioBuffer<float>& at (double rate) const   { return loops.at (rate); }

    private:
        static juce::AudioBuffer<float> read (const juce::File& file)
        {
            if (! file.existsAsFile())
            {
                ADD_FAILURE() << "no " << file.getFullPathName() << ": make-rate-inputs.sh makes it (ctest runs it first)";
                return {};
            }

            return readAudioFile (file).samples;
        }

        std::map<double, juce::AudioBuffer<float>> loops;

        JUCE_DECLARE_NON_COPYABLE (LoopAtEveryRate)
    };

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
    // The demo's loop, and two bars of Debian's TR-808 emulation kit.
    const LoopAtEveryRate demo ("demo"), eightOhEight ("808");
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
