#pragma once

#include "formats/adapter/HostedProcessor.h"
#include "ClapOutgoingEvents.h"

#include <clap/clap.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ClapEditor;

//==============================================================================
/**
    One instance of the plug-in as a CLAP host sees it: the processor behind the
    clap_plugin_t the host holds, with its ports, parameters, state and editor.

    Everything process() touches is sized in activate(); process() itself
    allocates nothing, takes no lock and does no I/O. It splits the host's block at
    each parameter event, so a value acts from the sample the host stamped it at,
    and runs the pieces through a buffer of its own, so that in-place and separate
    buffers both work.

    The processor's listener turns what the editor changes (and a loaded state)
    into events for the host: gestures and values, queued for the next process or
    flush call (ClapOutgoingEvents).
*/
class ClapPlugin  : private juce::AudioProcessorListener
{
public:
    ClapPlugin (const clap_host_t*, const clap_plugin_descriptor_t*);
    ~ClapPlugin() override;

    const clap_plugin_t* getClapPlugin() const noexcept    { return &plugin; }

    /** The instance behind a clap_plugin_t the host hands back, if it is one of this
        copy's live ones; a destroyed or foreign one is nullptr. Main thread only. */
    static ClapPlugin* liveInstance (const clap_plugin_t*);

    /** The instance behind a clap_plugin_t, unchecked: for the audio thread, where no
        lock may be taken. */
    static ClapPlugin& of (const clap_plugin_t* p) noexcept    { return *static_cast<ClapPlugin*> (p->plugin_data); }

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t&) noexcept;
    const void* getExtension (const char* id) const;

    //==============================================================================
    uint32_t getNumChannels() const noexcept        { return numChannels; }
    bool selectChannels (uint32_t channels);

    bool getParameterInfo (uint32_t index, clap_param_info_t&) const;
    bool getParameterValue (clap_id, double&) const;
    bool valueToText (clap_id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id, const char* text, double&) const;
    void flush (const clap_input_events_t*, const clap_output_events_t*) noexcept;

    bool saveState (const clap_ostream_t&);
    bool loadState (const clap_istream_t&);

    uint32_t getTailSamples() const;

    //==============================================================================
    ClapEditor* getEditor() const noexcept          { return editor.get(); }
    bool createEditor();
    void destroyEditor();

private:
    /** True unless the host says this is its audio thread (where it cannot tell, it
        is taken at its word that it calls from the right thread). */
    bool isOffAudioThread() const;

    juce::AudioProcessorParameter* parameterFor (clap_id) const noexcept;
    /** Applies the events from nextEvent on that are stamped at upTo or before. */
    void applyEvents (const clap_input_events_t*, uint32_t upTo, uint32_t& nextEvent) noexcept;
    void applyEvent (const clap_event_header_t&) noexcept;
    void processPiece (const clap_process_t&, uint32_t start, uint32_t length) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void tellHost (ClapOutgoingEvents::Kind, int parameterIndex);

    const clap_host_t& host;
    clap_plugin_t plugin;

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    HostedProcessor hosted { juce::AudioProcessor::wrapperType_Undefined };
    juce::AudioProcessor& processor { hosted.getProcessor() };

    uint32_t numChannels = 2;
    double sampleRate = 44100.0;
    bool active = false;
    bool loadingState = false;

    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> workView;
    ClapOutgoingEvents outgoing;

    std::unique_ptr<ClapEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
