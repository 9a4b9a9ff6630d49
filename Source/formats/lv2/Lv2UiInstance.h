#pragma once

#include "Lv2MessageThread.h"
#include "Lv2Ports.h"

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Lv2PluginInstance;

//==============================================================================
/**
    The plug-in's editor as an LV2 X11 UI, embedded in the window the host gives.

    The editor talks to the processor as in every format (it reaches it through
    the host's instance-access feature); what it changes is also written to the
    host's control ports, each drag or reset bracketed by touch gestures, so the
    host shows and records it. A value the host writes to a port reaches the
    parameter here, and the editor's poll shows it.

    Made, driven and destroyed on the host's UI thread, which is JUCE's message
    thread while the UI is open.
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
    class Window;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void touch (int parameterIndex, bool grabbed);

    const juce::SharedResourcePointer<HostDrivenMessageLoop> messageLoop;
    juce::AudioProcessor& processor;
    const LV2UI_Write_Function writeFunction;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touchFeature;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (Lv2UiInstance)
};
