#include "RenderSettings.h"
#include "ParameterText.h"
#include "RenderError.h"

#include "plugin/state/StateFile.h"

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

    // Reading stops past the largest state file, so that a huge or endless file (say
    // /dev/zero) is refused rather than read into memory.
    stream->readIntoMemoryBlock (state, (int) StateFile::maxBytes + 1);

    if (state.getSize() > StateFile::maxBytes)
        throw RenderError ("not an Ondravell saved state (over 1 MB): " + stateFile.getFullPathName());
}

juce::String RenderSettings::applyTo (OndravellAudioProcessor& processor) const
{
    juce::String note;

    if (stateFile != juce::File())
    {
        // The standalone application's loading, but here a file that is not ours is an
        // error rather than a message box.
        const auto outcome = StateFile::apply (state, processor.getParameters());

        if (outcome.result.failed())
            throw RenderError ("state file " + outcome.result.getErrorMessage() + ": " + stateFile.getFullPathName());

        if (outcome.note.isNotEmpty())
            note = "note: state file " + outcome.note + ": " + stateFile.getFullPathName();

        processor.parametersChanged = true;
    }

    for (const auto& id : settings.getAllKeys())
        ParameterText::apply (processor, id, settings[id]);

    return note;
}
