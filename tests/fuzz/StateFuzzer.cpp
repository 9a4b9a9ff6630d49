/*  Feeds arbitrary bytes to setStateInformation of a real processor and checks
    what a host relies on when it restores a project:

    - a blob that is refused changes no parameter, notifies the host of nothing and
      leaves parametersChanged down; anything without our header is refused;
    - a blob that is accepted sets every parameter once (one host notification
      each), leaves the logarithmic parameters finite and inside their range, and
      the blocks processed next are finite;
    - what is then saved restores, into another instance, the same values.

    Every input is tried as a whole blob. An input that does not start with the
    blob's magic number is also tried as the XML text inside a well-formed header,
    so that the fuzzer spends its time on the attribute parsing as well.
*/

#include "support/BlockRunner.h"
#include "support/DrumHits.h"
#include "plugin/PluginProcessor.h"
#include "plugin/state/StateBlob.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    [[noreturn]] void fail (const char* what, const juce::String& parameter = {})
    {
        std::fprintf (stderr, "\nstate restore broke its contract: %s %s\n", what, parameter.toRawUTF8());
        std::abort();
    }

    void check (bool condition, const char* what, const juce::String& parameter = {})
    {
        if (! condition)
            fail (what, parameter);
    }

    struct NotificationCounter  : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override   { ++notifications; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override  {}
        int notifications = 0;
    };

    /** Every parameter's value, normalised and plain, bit for bit. */
    std::vector<std::uint64_t> snapshot (OndravellAudioProcessor& processor)
    {
        std::vector<std::uint64_t> bits;

        const auto add = [&bits] (auto value)
        {
            std::uint64_t b = 0;
            std::memcpy (&b, &value, sizeof (value));
            bits.push_back (b);
        };

        for (auto* parameter : processor.getParameters())
        {
            add (parameter->getValue());

            if (auto* linear = dynamic_cast<CustomAudioParameterFloat*> (parameter))
                add (linear->value.get());
            else if (auto* logarithmic = dynamic_cast<CustomAudioParameterDoubleLog*> (parameter))
                add (logarithmic->value.get());
        }

        return bits;
    }

    /** Building a processor costs far more than a restore, so two instances serve
        every input; each input starts them from the same parameter values, and
        prepareToPlay clears the reverb. The filters and the convolver carry their
        state over, as they do in a host, and every block of every input is checked. */
    OndravellAudioProcessor& freshlyPrepared (int which)
    {
        // Never destroyed: they live as long as the fuzzing process.
        static auto* const processors = new OndravellAudioProcessor[2];
        auto& processor = processors[which];

        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
        processor.setNoiseSeed (1);

        // Values that no blob of ours holds by chance, so that a partial restore shows.
        auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (0.03f + 0.071f * (float) i);

        processor.parametersChanged = false;
        return processor;
    }

    void checkProcessingStaysFinite (OndravellAudioProcessor& processor)
    {
        // Short, dense hits: four blocks hold a few of them.
        static const auto input = drumHits (2, 1024, 700, 200.0f);

        auto output = input;
        processInBlocks (processor, output, 256);
        check (allFinite (output), "a block after the restore is not finite");
    }

    /** What any host or editor can give survives a save and a restore into another instance. */
    void checkSavedStateRestoresTheSameValues (OndravellAudioProcessor& processor)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        auto& other = freshlyPrepared (1);
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        check (other.parametersChanged, "a saved state is refused");

        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            const auto original = processor.getParameters()[i]->getValue();
            const auto restored = other.getParameters()[i]->getValue();

            if (std::abs (original) <= 1.0e6f)
                check (std::abs (restored - original) <= 1.0e-6f * juce::jmax (1.0f, std::abs (original)),
                       "a saved value does not restore", processor.getParameters()[i]->getName (100));
        }
    }

    void restoreAndCheck (const void* data, int size)
    {
        auto& processor = freshlyPrepared (0);
        NotificationCounter host;
        processor.addListener (&host);

        const auto before = snapshot (processor);
        processor.setStateInformation (data, size);
        const auto accepted = processor.parametersChanged.load();
        const auto numParameters = processor.getParameters().size();

        if (size <= StateBlob::headerSize || juce::ByteOrder::littleEndianInt (data) != StateBlob::magic)
            check (! accepted, "data without the blob header is accepted");

        if (! accepted)
        {
            check (host.notifications == 0, "a refused blob notifies the host");
            check (snapshot (processor) == before, "a refused blob changes a parameter");
        }
        else
        {
            check (host.notifications == numParameters, "an accepted blob does not set every parameter exactly once");

            for (auto* parameter : processor.getParameters())
            {
                if (auto* logarithmic = dynamic_cast<CustomAudioParameterDoubleLog*> (parameter))
                {
                    const auto plain = logarithmic->value.get();
                    check (std::isfinite (plain) && plain >= logarithmic->minValue && plain <= logarithmic->maxValue,
                           "a limited parameter holds a value outside its range", logarithmic->id);

                    const auto normalised = logarithmic->getValue();
                    check (normalised >= 0.0f && normalised <= 1.0f, "a limited parameter reports a value outside 0..1", logarithmic->id);
                }
            }

            checkProcessingStaysFinite (processor);
            checkSavedStateRestoresTheSameValues (processor);
        }

        processor.removeListener (&host);
    }
}

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    restoreAndCheck (data, (int) size);

    if (size < 4 || juce::ByteOrder::littleEndianInt (data) != StateBlob::magic)
    {
        const auto blob = StateBlob::frame (data, size);
        restoreAndCheck (blob.getData(), (int) blob.getSize());
    }

    return 0;
}
