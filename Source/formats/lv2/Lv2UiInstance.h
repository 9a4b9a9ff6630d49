#pragma once

#include "formats/adapter/EmbeddedEditor.h"
#include "formats/adapter/WrapperMessageThread.h"
#include "Lv2Ports.h"

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class Lv2PluginInstance;

//==============================================================================
/**
    The plug-in's editor as an LV2 X11 UI, embedded in the window the host gives.

    The editor talks to the processor as in every format (it reaches it through
    the host's instance-access feature); what it changes is also written to the
    host's control ports, each drag or reset bracketed by touch gestures, so the
    host shows and records it. A value the host changes reaches the parameter
    here too, and the editor's poll shows it.

    The first value the host reports for a port is only its view: where the
    parameter holds another (a state restored after the host set its controls,
    as with sessions of the 1.0.0 bundle, which had no control ports), the
    parameter rules and the UI writes its value to the host's port, so that the
    host's controls catch up with what the plug-in runs.

    Made, driven and destroyed on the host's UI thread, which is JUCE's message
    thread while the UI is open. Made only for a live instance of this copy of
    the binary (see LiveHandles and Lv2OtherCopyUi).
*/
class Lv2UiInstance  : private juce::AudioProcessorListener
{
public:
    Lv2UiInstance (Lv2PluginInstance&,
                   LV2UI_Write_Function writeFunction,
                   LV2UI_Controller controller,
                   void* parentWindow,
                   const LV2UI_Resize* resize,
                   const LV2UI_Touch* touch);
    ~Lv2UiInstance() override;

    LV2UI_Widget getWidget() const noexcept;

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    int idle();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void touch (int parameterIndex, bool grabbed);
    void writeToHost (int parameterIndex);
    void bringHostControlsInLine();

    // JUCE stays up while the UI lives, whatever the host cleans up first.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::SharedResourcePointer<HostDrivenMessageLoop> messageLoop;
    juce::AudioProcessor& processor;
    const LV2UI_Write_Function writeFunction;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touchFeature;
    std::unique_ptr<EmbeddedEditor> window;

    std::array<float, Lv2Ports::numControls> hostValues {};
    std::array<bool, Lv2Ports::numControls> heardFromHost {}, inLineWithHost {};

    JUCE_DECLARE_NON_COPYABLE (Lv2UiInstance)
};
