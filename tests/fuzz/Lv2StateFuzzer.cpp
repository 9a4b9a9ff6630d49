/*  The LV2 plug-in's state restore, driven through its state interface as a host
    restores a session: arbitrary data under the state key (the blob as an atom
    chunk) and under the 1.0.0 bundle's key (JUCE's base-64 StateString), with the
    right or a wrong type, any flags, and sizes that claim less than the data.

    Checks: restore never crashes and answers with a status; the blocks run next
    are finite; what is then saved restores, into a second instance, the same
    parameter values.

    Input: one byte choosing the keys and types, one byte of flags, then the value.
    With bit 4 set the value is first put into JUCE's base-64 form, so that the
    fuzzer also reaches the blob parsing behind the legacy key.
*/

#include "Lv2FuzzHost.h"

#include <cmath>
#include <cstring>

namespace
{
    Lv2FuzzHost& host()
    {
        static auto* theHost = new Lv2FuzzHost (256);
        return *theHost;
    }

    /** Two instances for every input (making one costs far more than a restore). */
    LV2_Handle instance (int which)
    {
        static LV2_Handle instances[] = { host().instantiate (44100.0), host().instantiate (44100.0) };
        static const bool activated = []
        {
            for (auto* handle : instances)
                lv2_descriptor (0)->activate (handle);

            return true;
        }();

        juce::ignoreUnused (activated);
        return instances[which];
    }

    juce::AudioProcessor& processorOf (LV2_Handle handle)
    {
        return static_cast<Lv2PluginInstance*> (handle)->getProcessor();
    }

    void runAndCheckFinite (LV2_Handle handle)
    {
        static std::vector<float> input = []
        {
            std::vector<float> hits (1024);

            for (size_t i = 0; i < hits.size(); ++i)
                hits[i] = (i % 300 < 40) ? 0.8f * std::sin ((float) i * 0.37f) : 0.0f;

            return hits;
        }();

        std::vector<float> left (input), right (input);
        const auto* descriptor = lv2_descriptor (0);
        descriptor->connect_port (handle, Lv2Ports::firstAudioInput, left.data());
        descriptor->connect_port (handle, Lv2Ports::firstAudioInput + 1, right.data());
        descriptor->connect_port (handle, Lv2Ports::firstAudioOutput, left.data());
        descriptor->connect_port (handle, Lv2Ports::firstAudioOutput + 1, right.data());
        descriptor->run (handle, (uint32_t) left.size());

        for (size_t i = 0; i < left.size(); ++i)
            fuzzCheck (std::isfinite (left[i]) && std::isfinite (right[i]), "a block after a restore is not finite");
    }

    void checkSavedStateRestoresTheSameValues()
    {
        const auto& state = Lv2FuzzHost::stateOf();
        Lv2FuzzHost::SavedState saved;
        fuzzCheck (state.save (instance (0), Lv2FuzzHost::SavedState::store, &saved, 0, nullptr) == LV2_STATE_SUCCESS,
                   "the state cannot be saved");
        fuzzCheck (state.restore (instance (1), Lv2FuzzHost::SavedState::retrieve, &saved, 0, nullptr) == LV2_STATE_SUCCESS,
                   "a saved state is refused");

        auto& original = processorOf (instance (0)).getParameters();
        auto& restored = processorOf (instance (1)).getParameters();

        for (int i = 0; i < original.size(); ++i)
        {
            const auto a = original[i]->getValue(), b = restored[i]->getValue();

            if (std::abs (a) <= 1.0e6f)
                fuzzCheck (std::abs (a - b) <= 1.0e-6f * juce::jmax (1.0f, std::abs (a)), "a saved value does not restore");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    const auto choice = data[0];
    const auto flags = (uint32_t) data[1];
    auto value = std::vector<char> (data + 2, data + size);

    if ((choice & 0x10) != 0)
    {
        const auto text = juce::MemoryBlock (value.data(), value.size()).toBase64Encoding();
        value.assign (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());

        if ((choice & 0x20) == 0)
            value.push_back (0);
    }

    auto& h = host();
    const uint32_t types[] = { h.map (LV2_ATOM__Chunk), h.map (LV2_ATOM__String), h.map (LV2_ATOM__Int), 0 };
    const auto type = types[(choice >> 2) & 3];

    // A host never claims more than it hands over; it may claim less.
    const auto claimed = (choice & 0x40) != 0 && ! value.empty() ? value.size() / 2 : value.size();

    Lv2FuzzHost::SavedState saved;

    if ((choice & 1) == 0)
        saved.values[h.map (Lv2Uris::stateBlob)] = { type, flags, value, claimed };

    if ((choice & 3) != 0)
        saved.values[h.map (Lv2Uris::legacyStateString)] = { (choice & 0x80) != 0 ? type : h.map (LV2_ATOM__String), flags, value, claimed };

    const auto status = Lv2FuzzHost::stateOf().restore (instance (0), Lv2FuzzHost::SavedState::retrieve, &saved, 0, nullptr);
    fuzzCheck (status == LV2_STATE_SUCCESS || status == LV2_STATE_ERR_BAD_TYPE || status == LV2_STATE_ERR_NO_PROPERTY,
               "restore answers with a status that means nothing here");

    runAndCheckFinite (instance (0));
    checkSavedStateRestoresTheSameValues();
    return 0;
}
