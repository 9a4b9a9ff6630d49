#pragma once

#include "BuiltPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The built VST3 and LV2 plug-ins loaded through JUCE's own hosting classes, as a
    JUCE-based host loads them.

    One per test: it owns the format objects, and the LV2 format keeps the bundles
    it has read for as long as it lives.
*/
class JuceHost
{
public:
    enum class Format { vst3, lv2 };

    static const char* formatName (Format format)     { return format == Format::vst3 ? "VST3" : "LV2"; }

    JuceHost()
    {
        manager.addDefaultFormats();
    }

    /** A new instance of the built plug-in, or nullptr with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, juce::String& error)
    {
        juce::AudioPluginFormat* pluginFormat = nullptr;

        for (auto* candidate : manager.getFormats())
            if (candidate->getName() == formatName (format))
                pluginFormat = candidate;

        if (pluginFormat == nullptr)
        {
            error = juce::String ("no ") + formatName (format) + " format in the manager";
            return {};
        }

        juce::OwnedArray<juce::PluginDescription> found;

        if (format == Format::vst3)
        {
            pluginFormat->findAllTypesForFile (found, BuiltPlugins::vst3Bundle());
        }
        else
        {
            // The folder that holds the built bundle, by absolute path; the plug-in by its URI.
            const juce::File bundle (BuiltPlugins::lv2Bundle());
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
            pluginFormat->findAllTypesForFile (found, BuiltPlugins::lv2Uri());
        }

        if (found.isEmpty())
        {
            error = "the plug-in was not found";
            return {};
        }

        return manager.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

private:
    juce::AudioPluginFormatManager manager;
};
