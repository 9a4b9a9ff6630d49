#pragma once

#include "BuiltPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/*  The built VST3 bundle as a Windows host built on JUCE finds it: by scanning the folder
    that holds it, as hosts scan Common Files\VST3.
*/
namespace ScannedVst3
{
    /** What scanning the bundle's folder finds. */
    inline juce::OwnedArray<juce::PluginDescription> scanTheBundlesFolder (juce::VST3PluginFormat& format)
    {
        const juce::File bundle (BuiltPlugins::vst3Bundle());
        juce::OwnedArray<juce::PluginDescription> found;

        for (const auto& identifier : format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false))
            format.findAllTypesForFile (found, identifier);

        return found;
    }

    /** A new instance of what the scan found, or nullptr with the reason in error. */
    inline std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, double sampleRate, int blockSize, juce::String& error)
    {
        const auto found = scanTheBundlesFolder (format);

        if (found.size() != 1)
        {
            error = "the scan found " + juce::String (found.size()) + " plug-ins";
            return {};
        }

        return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    }
}
