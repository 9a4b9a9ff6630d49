#include "RenderSettings.h"
#include "ParameterText.h"
#include "RenderError.h"

#include "state/StateBlob.h"

namespace
{
    constexpr int maxStateBytes = 1 << 20;
}

RenderSettings::RenderSettings (const juce::File& stateFileToRead, const juce::StringPairArray& settingsToApply)
    : stateFile (stateFileToRead), settings (settingsToApply)
{
    if (stateFile == juce::File())
        return;

    if (! stateFile.existsAsFile())
        throw RenderError ("state file does not exist: " + stateFile.getFullPathName());

    auto stream = stateFile.createInputStream();

    if (stream == nullptr)
        throw RenderError ("cannot read state file: " + stateFile.getFullPathName());

    // A saved state is a few hundred bytes; reading stops well past that, so that a
    // huge or endless file (say /dev/zero) is refused rather than read into memory.
    stream->readIntoMemoryBlock (state, maxStateBytes + 1);

    if (state.getSize() > (size_t) maxStateBytes)
        throw RenderError ("not an Ondravell saved state (over 1 MB): " + stateFile.getFullPathName());
}

void RenderSettings::applyTo (OndravellAudioProcessor& processor) const
{
    if (stateFile != juce::File())
    {
        // The same restore the processor runs for a host, but here a blob that is not
        // ours is an error rather than something to ignore.
        if (! StateBlob::restore (processor.getParameters(), state.getData(), (int) state.getSize()))
            throw RenderError ("not an Ondravell saved state: " + stateFile.getFullPathName());

        processor.parametersChanged = true;
    }

    for (const auto& id : settings.getAllKeys())
        ParameterText::apply (processor, id, settings[id]);
}
