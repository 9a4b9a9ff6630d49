/*
    The built VST3 bundle as a Windows host built on JUCE finds and loads it
    (ScannedVst3.h): what the scan describes, the parameters, and the state it takes
    back after unloading and loading again.
*/

#include "ScannedVst3.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The check is an EXPECT because ASSERT macros return without a value, which this function
    // cannot do. A failed load is therefore reported here but still returns nullptr, so each
    // caller needs an ASSERT of its own before using the instance.
    std::unique_ptr<juce::AudioPluginInstance> loadScanned (juce::VST3PluginFormat& format)
    {
        juce::String error;
        auto instance = ScannedVst3::load (format, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}

TEST (WindowsVst3Scan, TheFolderHoldsOnePluginThatDescribesItself)
{
    juce::VST3PluginFormat format;
    const auto found = ScannedVst3::scanTheBundlesFolder (format);
    // Must stop the test on failure: getFirst gives nullptr for an empty array, and the next line
    // dereferences it.
    ASSERT_EQ (found.size(), 1);

    const auto& description = *found.getFirst();
    EXPECT_EQ (description.name, "Ondravell");
    EXPECT_EQ (description.manufacturerName, "Halvenbrook");
    EXPECT_EQ (description.version, ONDRAVELL_VERSION);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    // isAChildOf looks up through all parent levels, so the path of a file inside the bundle
    // passes as well as that of the bundle itself.
    EXPECT_TRUE (juce::File (description.fileOrIdentifier).isAChildOf (juce::File (BuiltPlugins::vst3Bundle()).getParentDirectory())
                 || juce::File (description.fileOrIdentifier) == juce::File (BuiltPlugins::vst3Bundle()))
        << description.fileOrIdentifier;
}

TEST (WindowsVst3Scan, LoadedItShowsTheTwelveParametersInHostOrderWithTheirTexts)
{
    juce::VST3PluginFormat format;
    auto instance = loadScanned (format);
    ASSERT_NE (instance, nullptr);

    juce::Array<juce::AudioProcessorParameter*> parameters;

    // The bypass parameter is left out so that the indices below line up with the expected table.
    // Without one, getBypassParameter gives nullptr and nothing is dropped.
    for (auto* parameter : instance->getParameters())
        if (parameter != instance->getBypassParameter())
            parameters.add (parameter);

    ASSERT_EQ (parameters.size(), BuiltPlugins::numParameters);

    for (int i = 0; i < BuiltPlugins::numParameters; ++i)
    {
        const auto& expected = BuiltPlugins::parameters[(size_t) i];
        auto* parameter = parameters[i];
        EXPECT_EQ (parameter->getName (100), expected.name) << i;
        EXPECT_EQ (parameter->getLabel(), expected.label) << expected.name;
        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), expected.initialText) << expected.name;
    }
}

TEST (WindowsVst3Scan, UnloadedAndLoadedAgainItTakesBackTheStateItGave)
{
    juce::VST3PluginFormat format;
    juce::MemoryBlock state;
    juce::String mixText;

    {
        // This scope destroys the first instance before the second is loaded; just the state block
        // and the text outlive it.
        auto first = loadScanned (format);
        ASSERT_NE (first, nullptr);
        first->prepareToPlay (sampleRate, blockSize);

        for (auto* parameter : first->getParameters())
        {
            if (parameter->getName (100) == "Mix")
            {
                parameter->setValueNotifyingHost (0.5f);
                mixText = parameter->getCurrentValueAsText();
            }
        }

        // Also fails when no parameter is called Mix, since the loop then never fills the text.
        ASSERT_TRUE (mixText.isNotEmpty());
        first->getStateInformation (state);
        first->releaseResources();
    }

    auto second = loadScanned (format);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // Stays empty if the reloaded instance has no Mix parameter, which the comparison then catches
    // because mixText is not empty.
    juce::String restoredText;

    for (auto* parameter : second->getParameters())
        if (parameter->getName (100) == "Mix")
            restoredText = parameter->getCurrentValueAsText();

    EXPECT_EQ (restoredText, mixText);

    // And the loaded instance processes: stereo in place, finite, the rattle added to a click.
    second->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    // One block is all that is rendered, so the response has to begin within 512 / 48000 s, about
    // 10.7 ms.
    second->processBlock (block, midi);

    auto energy = 0.0;

    // Starts at sample 1 so that the click itself, at sample 0, adds nothing to the energy.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1; i < blockSize; ++i)
        {
            // An infinite sample would otherwise make the energy infinite and pass the final
            // check.
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
            // Squared in double: a sample of 1e-30 gives 1e-60, which a float would round to zero.
            energy += (double) block.getSample (ch, i) * block.getSample (ch, i);
        }

    EXPECT_GT (energy, 0.0) << "nothing followed the click";
}
