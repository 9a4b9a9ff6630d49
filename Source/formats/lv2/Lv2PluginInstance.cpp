#include "Lv2PluginInstance.h"
#include "Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    // The host's largest block, where it says; longer ones still work, in pieces.
    constexpr int largestUsefulBlockLength = 8192;

    // JUCE's base-64 form, "size.characters", checked before JUCE reads it: JUCE reads
    // the text as UTF-8, running past the end of a broken multi-byte sequence, and
    // allocates whatever size the prefix claims (a negative one becomes 2^64 - 1).
    // Six bits per character: the size can be no more than the characters hold.
    bool isJuceBase64 (const char* text, size_t length)
    {
        const auto* end = text + length;
        const auto* dot = std::find (text, end, '.');

        if (dot == text || dot == end || dot - text > 9
             || ! std::all_of (text, dot, [] (char c) { return c >= '0' && c <= '9'; })
             || ! std::all_of (dot + 1, end, [] (char c) { return c > ' ' && c < 127; }))
            return false;

        const auto claimed = std::strtoull (std::string (text, dot).c_str(), nullptr, 10);
        return claimed <= (size_t) (end - dot - 1) * 6 / 8 + 1;
    }
}

//==============================================================================
Lv2PluginInstance::Lv2PluginInstance (double rate, const LV2_Feature* const* features)
    : sampleRate (rate),
      uridMap (static_cast<const LV2_URID_Map*> (Lv2Features::find (features, LV2_URID__map))),
      blockLength (blockLengthFrom (features))
{
    urids.stateBlob         = map (Lv2Uris::stateBlob);
    urids.legacyStateString = map (Lv2Uris::legacyStateString);
    urids.atomChunk         = map (LV2_ATOM__Chunk);
    urids.atomString        = map (LV2_ATOM__String);
    urids.atomInt           = map (LV2_ATOM__Int);
    urids.atomSequence      = map (LV2_ATOM__Sequence);

    workBuffer.setSize ((int) Lv2Ports::numAudioChannels, blockLength);
    processor.setPlayConfigDetails ((int) Lv2Ports::numAudioChannels, (int) Lv2Ports::numAudioChannels, sampleRate, blockLength);
}

int Lv2PluginInstance::blockLengthFrom (const LV2_Feature* const* features) const
{
    auto* options = static_cast<const LV2_Options_Option*> (Lv2Features::find (features, LV2_OPTIONS__options));

    if (options == nullptr || uridMap == nullptr)
        return defaultBlockLength;

    const auto atomInt = map (LV2_ATOM__Int);
    const auto maxBlock = map (LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = map (LV2_BUF_SIZE__nominalBlockLength);
    int maxLength = 0, nominalLength = 0;

    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || option->type != atomInt
             || option->size != sizeof (int32_t) || option->value == nullptr)
            continue;

        int32_t value;
        std::memcpy (&value, option->value, sizeof (value));

        if (option->key == maxBlock)      maxLength = value;
        if (option->key == nominalBlock)  nominalLength = value;
    }

    const auto length = maxLength > 0 ? maxLength : nominalLength;
    return length > 0 ? juce::jmin (length, largestUsefulBlockLength) : defaultBlockLength;
}

uint32_t Lv2PluginInstance::map (const char* uri) const
{
    return uridMap != nullptr ? uridMap->map (uridMap->handle, uri) : 0;
}

//==============================================================================
void Lv2PluginInstance::connectPort (uint32_t port, void* location) noexcept
{
    if (port >= Lv2Ports::firstAudioInput && port < Lv2Ports::firstAudioOutput)
        inputs[port - Lv2Ports::firstAudioInput] = static_cast<const float*> (location);
    else if (port >= Lv2Ports::firstAudioOutput && port < Lv2Ports::firstControl)
        outputs[port - Lv2Ports::firstAudioOutput] = static_cast<float*> (location);
    else if (Lv2Ports::isControl (port))
        controls.connect (Lv2Ports::parameterIndex (port), static_cast<const float*> (location));
    else if (port == Lv2Ports::eventsOut)
        eventsOutput = static_cast<LV2_Atom_Sequence*> (location);
    else if (port == Lv2Ports::rattleLevel)
        rattleLevelOutput = static_cast<float*> (location);
    else if (port == Lv2Ports::latency)
        latencyOutput = static_cast<float*> (location);
}

void Lv2PluginInstance::activate()
{
    hosted.prepare ((int) Lv2Ports::numAudioChannels, sampleRate, blockLength);
    rattleMeter.prepare (sampleRate);
}

void Lv2PluginInstance::deactivate()
{
    hosted.release();
}

void Lv2PluginInstance::run (uint32_t numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    controls.applyChanges();

    for (uint32_t done = 0; done < numSamples;)
    {
        const auto length = (int) juce::jmin (numSamples - done, (uint32_t) workBuffer.getNumSamples());

        // The whole piece of input is read before any output is written, so a host
        // that hands the same buffer for both is served as well as one that does not.
        for (uint32_t channel = 0; channel < Lv2Ports::numAudioChannels; ++channel)
        {
            auto* work = workBuffer.getWritePointer ((int) channel);

            if (inputs[channel] != nullptr)
                std::memcpy (work, inputs[channel] + done, sizeof (float) * (size_t) length);
            else
                std::memset (work, 0, sizeof (float) * (size_t) length);
        }

        workView.setDataToReferTo (workBuffer.getArrayOfWritePointers(), (int) Lv2Ports::numAudioChannels, length);
        hosted.process (workView);

        // Measured before the output is written: with in-place ports the input is
        // still there to take away.
        const auto dryFactor = hosted.getDryFactor();

        for (uint32_t channel = 0; channel < Lv2Ports::numAudioChannels; ++channel)
            rattleMeter.add (inputs[channel] != nullptr ? inputs[channel] + done : nullptr,
                             workBuffer.getReadPointer ((int) channel), length, dryFactor);

        rattleMeter.endPiece (length);

        for (uint32_t channel = 0; channel < Lv2Ports::numAudioChannels; ++channel)
            if (outputs[channel] != nullptr)
                std::memcpy (outputs[channel] + done, workBuffer.getReadPointer ((int) channel), sizeof (float) * (size_t) length);

        done += (uint32_t) length;
    }

    writeEmptyEvents();

    if (rattleLevelOutput != nullptr)
        *rattleLevelOutput = rattleMeter.getDecibels();

    if (latencyOutput != nullptr)
        *latencyOutput = 0.0f;
}

void Lv2PluginInstance::writeEmptyEvents() noexcept
{
    if (eventsOutput == nullptr)
        return;

    // The host hands the buffer's capacity in the atom's size; an empty sequence is
    // its body alone. Without a URI map there is no type to give it: an empty atom.
    if (urids.atomSequence != 0 && eventsOutput->atom.size >= sizeof (LV2_Atom_Sequence_Body))
    {
        eventsOutput->atom.type = urids.atomSequence;
        eventsOutput->atom.size = sizeof (LV2_Atom_Sequence_Body);
        eventsOutput->body.unit = 0;
        eventsOutput->body.pad = 0;
    }
    else
    {
        eventsOutput->atom.size = 0;
    }
}

//==============================================================================
LV2_State_Status Lv2PluginInstance::saveState (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (urids.stateBlob == 0 || urids.atomChunk == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    const auto blob = hosted.saveState();

    return store (handle, urids.stateBlob, blob.getData(), blob.getSize(), urids.atomChunk,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2PluginInstance::restoreState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (urids.stateBlob == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const auto* data = retrieve (handle, urids.stateBlob, &size, &type, &flags))
    {
        if (type != urids.atomChunk)
            return LV2_STATE_ERR_BAD_TYPE;

        hosted.restoreState (data, size);
    }
    else if (const auto* text = retrieve (handle, urids.legacyStateString, &size, &type, &flags))
    {
        if (type != urids.atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        // JUCE's own base-64 form ("size.characters"), plain ASCII; a string that does
        // not decode is ignored, as any unreadable state is. Anything else is refused
        // before JUCE reads it: its UTF-8 reading runs past the end of a broken
        // multi-byte sequence.
        const auto* characters = static_cast<const char*> (text);
        const auto length = strnlen (characters, size);
        juce::MemoryBlock blob;

        if (isJuceBase64 (characters, length) && blob.fromBase64Encoding (juce::String (characters, length)))
            hosted.restoreState (blob.getData(), blob.getSize());
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }

    controls.takeCurrentValuesAsSeen();
    return LV2_STATE_SUCCESS;
}
