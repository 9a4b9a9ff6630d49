#include "ClapPlugin.h"
#include "ClapEditor.h"
#include "ClapExtensions.h"
#include "formats/adapter/LiveHandles.h"
#include "formats/adapter/PlainParameterValues.h"
#include "parameters/ParameterEntries.h"
#include "plugin/state/StrictUtf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // The longest state read from a host's stream: the blob is a few kilobytes, and a
    // stream that never ends must not take the host's memory with it.
    constexpr size_t largestState = 1 << 20;

    /** True where the text begins, after any spaces, with what a number begins with:
        the parameters read text without a number as 0, which a host that lets the user
        type should hear is no value at all. */
    bool startsWithNumber (const char* text)
    {
        while (*text == ' ' || *text == '\t')
            ++text;

        if (*text == '+' || *text == '-')
            ++text;

        if (*text == '.')
            ++text;

        return *text >= '0' && *text <= '9';
    }

    void copyText (const juce::String& text, char* buffer, size_t capacity)
    {
        if (capacity == 0)
            return;

        const auto* utf8 = text.toRawUTF8();
        auto length = std::min (std::strlen (utf8), capacity - 1);

        // Cut at a character's start, never inside a multi-byte UTF-8 sequence.
        while (length > 0 && (utf8[length] & 0xc0) == 0x80)
            --length;

        std::memcpy (buffer, utf8, length);
        buffer[length] = 0;
    }
}

//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t* hostToUse, const clap_plugin_descriptor_t* descriptor)
    : host (*hostToUse)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p)     { return of (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p)
    {
        if (auto* instance = liveInstance (p))
        {
            LiveHandles::instances().remove (p);
            delete instance;
        }
    };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
    {
        return of (p).activate (rate, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin_t* p)          { of (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t*)      { return true; };
    plugin.stop_processing = [] (const clap_plugin_t*)       {};
    plugin.reset = [] (const clap_plugin_t*)                 {};
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* data)
    {
        return data != nullptr ? of (p).process (*data) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)   { return of (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t*) {};

    processor.addListener (this);
    LiveHandles::instances().add (&plugin);
}

ClapPlugin::~ClapPlugin()
{
    processor.removeListener (this);
    editor.reset();
}

ClapPlugin* ClapPlugin::liveInstance (const clap_plugin_t* p)
{
    return LiveHandles::instances().contains (p) ? &of (p) : nullptr;
}

bool ClapPlugin::init()
{
    // Extensions are asked for once the host is whole, not while it makes the plug-in.
    hostParams = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));
    hostThreadCheck = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));
    return true;
}

bool ClapPlugin::isOffAudioThread() const
{
    return hostThreadCheck == nullptr || hostThreadCheck->is_audio_thread == nullptr
        || ! hostThreadCheck->is_audio_thread (&host);
}

const void* ClapPlugin::getExtension (const char* id) const
{
    return ClapExtensions::find (id);
}

//==============================================================================
bool ClapPlugin::activate (double rate, uint32_t maxFrames)
{
    if (! (rate > 0.0) || maxFrames == 0 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    sampleRate = rate;
    workBuffer.setSize ((int) numChannels, (int) maxFrames);
    hosted.prepare ((int) numChannels, sampleRate, (int) maxFrames);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    hosted.release();
    active = false;
}

bool ClapPlugin::selectChannels (uint32_t channels)
{
    if (active || (channels != 1 && channels != 2))
        return false;

    numChannels = channels;
    return true;
}

clap_process_status ClapPlugin::process (const clap_process_t& data) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const auto frames = std::min (data.frames_count, (uint32_t) workBuffer.getNumSamples());
    uint32_t nextEvent = 0;

    // The block is split at every event's sample, so that a value acts from there on.
    for (uint32_t done = 0; done < frames;)
    {
        applyEvents (data.in_events, done, nextEvent);

        auto pieceEnd = frames;

        if (data.in_events != nullptr && nextEvent < data.in_events->size (data.in_events))
            if (const auto* header = data.in_events->get (data.in_events, nextEvent))
                pieceEnd = std::clamp (header->time, done + 1, frames);

        processPiece (data, done, pieceEnd - done);
        done = pieceEnd;
    }

    // Events stamped past the block's end count as its last.
    applyEvents (data.in_events, std::numeric_limits<uint32_t>::max(), nextEvent);

    if (data.out_events != nullptr)
        outgoing.sendTo (*data.out_events);

    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::applyEvents (const clap_input_events_t* events, uint32_t upTo, uint32_t& nextEvent) noexcept
{
    if (events == nullptr)
        return;

    const auto count = events->size (events);

    for (; nextEvent < count; ++nextEvent)
    {
        const auto* header = events->get (events, nextEvent);

        if (header == nullptr)
            continue;

        if (header->time > upTo)
            return;

        applyEvent (*header);
    }
}

void ClapPlugin::applyEvent (const clap_event_header_t& header) noexcept
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
         || header.size < sizeof (clap_event_param_value_t))
        return;

    const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);

    if (auto* parameter = parameterFor (event.param_id))
        parameter->setValue (PlainParameterValues::normalisedValue (*parameter, event.value));
}

void ClapPlugin::processPiece (const clap_process_t& data, uint32_t start, uint32_t length) noexcept
{
    const auto channels = (uint32_t) workBuffer.getNumChannels();
    const auto* input = data.audio_inputs_count > 0 ? data.audio_inputs : nullptr;
    const auto* output = data.audio_outputs_count > 0 ? data.audio_outputs : nullptr;

    // The whole piece of input is read before any output is written, so a host that
    // hands the same buffers for both is served as well as one that does not. A
    // missing channel reads as silence (a mono input into a stereo port reads as both).
    for (uint32_t channel = 0; channel < channels; ++channel)
    {
        auto* work = workBuffer.getWritePointer ((int) channel);
        const float* source = nullptr;

        if (input != nullptr && input->data32 != nullptr && input->channel_count > 0)
            source = input->data32[std::min (channel, input->channel_count - 1)];

        if (source != nullptr)
            std::memcpy (work, source + start, sizeof (float) * length);
        else
            std::memset (work, 0, sizeof (float) * length);
    }

    workView.setDataToReferTo (workBuffer.getArrayOfWritePointers(), (int) channels, (int) length);
    hosted.process (workView);

    if (output == nullptr || output->data32 == nullptr)
        return;

    for (uint32_t channel = 0; channel < output->channel_count; ++channel)
        if (auto* destination = output->data32[channel])
            std::memcpy (destination + start, workBuffer.getReadPointer ((int) std::min (channel, channels - 1)),
                         sizeof (float) * length);
}

//==============================================================================
juce::AudioProcessorParameter* ClapPlugin::parameterFor (clap_id id) const noexcept
{
    // A parameter's id is its host index: the table only ever appends.
    const auto& parameters = processor.getParameters();
    return id < (clap_id) parameters.size() ? parameters.getUnchecked ((int) id) : nullptr;
}

bool ClapPlugin::getParameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= ParameterTable::entries.size() || parameterFor (index) == nullptr)
        return false;

    const auto& entry = ParameterTable::entries[index];
    info = {};
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    info.cookie = nullptr;
    copyText (entry.name, info.name, sizeof (info.name));
    info.module[0] = 0;
    info.min_value = entry.minValue;
    info.max_value = entry.maxValue;
    info.default_value = entry.defaultValue;
    return true;
}

bool ClapPlugin::getParameterValue (clap_id id, double& value) const
{
    auto* parameter = parameterFor (id);

    if (parameter == nullptr)
        return false;

    value = PlainParameterValues::plainValue (*parameter);
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    auto* parameter = parameterFor (id);

    if (parameter == nullptr || buffer == nullptr || capacity == 0)
        return false;

    // The parameter's own text, and its unit, as the other formats show them.
    auto text = parameter->getText (PlainParameterValues::normalisedValue (*parameter, value), 1024);
    const auto label = parameter->getLabel();

    if (label.isNotEmpty())
        text << " " << label;

    copyText (text, buffer, capacity);
    return true;
}

bool ClapPlugin::textToValue (clap_id id, const char* text, double& value) const
{
    auto* parameter = parameterFor (id);

    // Bytes that are not strict UTF-8 never reach a juce::String, which would write
    // past its buffer re-encoding them (StrictUtf8).
    if (parameter == nullptr || text == nullptr || ! StrictUtf8::isValid (text, std::strlen (text))
         || ! startsWithNumber (text))
        return false;

    const auto normalised = parameter->getValueForText (juce::String::fromUTF8 (text));
    value = PlainParameterValues::plainValueOf (*parameter, normalised);
    return std::isfinite (value);
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    uint32_t nextEvent = 0;
    applyEvents (in, std::numeric_limits<uint32_t>::max(), nextEvent);

    if (out != nullptr)
        outgoing.sendTo (*out);
}

//==============================================================================
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // A loaded state is announced as a whole, by the rescan after it.
    if (! loadingState)
        tellHost (ClapOutgoingEvents::Kind::value, parameterIndex);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    tellHost (ClapOutgoingEvents::Kind::gestureBegin, parameterIndex);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    tellHost (ClapOutgoingEvents::Kind::gestureEnd, parameterIndex);
}

void ClapPlugin::tellHost (ClapOutgoingEvents::Kind kind, int parameterIndex)
{
    auto* parameter = parameterIndex >= 0 ? parameterFor ((clap_id) parameterIndex) : nullptr;

    if (parameter == nullptr)
        return;

    outgoing.add (kind, (clap_id) parameterIndex, PlainParameterValues::plainValue (*parameter));

    // The host takes the events in its next process call, or calls flush for them.
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (! isOffAudioThread())
        return false;

    const auto blob = hosted.saveState();
    const auto* bytes = static_cast<const char*> (blob.getData());

    for (size_t written = 0; written < blob.getSize();)
    {
        const auto result = stream.write (&stream, bytes + written, blob.getSize() - written);

        if (result <= 0)
            return false;

        written += (size_t) result;
    }

    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (! isOffAudioThread())
        return false;

    juce::MemoryBlock blob;
    char chunk[4096];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result < 0)
            return false;

        if (result == 0)
            break;

        blob.append (chunk, (size_t) result);

        if (blob.getSize() > largestState)
            return false;
    }

    loadingState = true;
    hosted.restoreState (blob.getData(), blob.getSize());
    loadingState = false;

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

uint32_t ClapPlugin::getTailSamples() const
{
    // Counted as JUCE's VST3 wrapper counts it, so that both formats give one tail.
    const auto seconds = hosted.getTailSeconds() * sampleRate;

    if (! (seconds > 0.0))
        return 0;

    if (seconds >= (double) std::numeric_limits<int32_t>::max())
        return (uint32_t) std::numeric_limits<int32_t>::max();

    return (uint32_t) juce::roundToIntAccurate (seconds);
}

//==============================================================================
bool ClapPlugin::createEditor()
{
    if (editor != nullptr || ! isOffAudioThread())
        return false;

    editor = ClapEditor::create (host, processor);
    return editor != nullptr;
}

void ClapPlugin::destroyEditor()
{
    editor.reset();
}
