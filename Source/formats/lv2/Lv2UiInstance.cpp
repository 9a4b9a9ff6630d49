/*
 * Opens the editor in the host's window and keeps the processor's parameters and the host's
 * control ports in step, in both directions. Parameter changes and gestures arrive through the
 * processor's listener calls and go out through the host's write and touch functions; host values
 * arrive in portEvent(). Both paths share hostValues, the last plain value exchanged for each
 * control, which stops a value from echoing back and forth. The host has to keep calling idle(),
 * which dispatches JUCE's messages and settles first differences.
 */
#include "Lv2UiInstance.h"
#include "Lv2ControlPorts.h"
#include "Lv2PluginInstance.h"

#include <cstring>

//==============================================================================
Lv2UiInstance::Lv2UiInstance (Lv2PluginInstance& plugin,
                              LV2UI_Write_Function writeFunctionToUse,
                              LV2UI_Controller controllerToUse,
                              void* parentWindow,
                              const LV2UI_Resize* resize,
                              const LV2UI_Touch* touch)
    : processor (plugin.getProcessor()),
      writeFunction (writeFunctionToUse),
      controller (controllerToUse),
      touchFeature (touch)
{
    window = std::make_unique<EmbeddedEditor> (processor);
    window->attachTo (parentWindow);

    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize (resize->handle, window->getWidth(), window->getHeight());

    processor.addListener (this);
}

Lv2UiInstance::~Lv2UiInstance()
{
    // Unregistered before the editor goes, so that nothing the processor reports while it closes
    // is passed on to the host.
    processor.removeListener (this);
    window.reset();
}

LV2UI_Widget Lv2UiInstance::getWidget() const noexcept
{
    return window->getWindowHandle();
}

int Lv2UiInstance::idle()
{
    messageLoop->dispatchPendingMessages();
    bringHostControlsInLine();
    return 0;
}

void Lv2UiInstance::bringHostControlsInLine()
{
    for (int index = 0; index < (int) Lv2Ports::numControls; ++index)
    {
        // Until the host has reported a port, its hostValues entry is only the initial 0 and there
        // is nothing to compare with.
        if (! heardFromHost[(size_t) index] || inLineWithHost[(size_t) index])
            continue;

        // Set even if writeToHost() finds the values equal: this runs once per control in the UI's
        // life.
        inLineWithHost[(size_t) index] = true;
        writeToHost (index);
    }
}

//==============================================================================
void Lv2UiInstance::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    // Only plain float values of the control ports are ours to follow.
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr || ! Lv2Ports::isControl (port))
        return;

    float plain;
    std::memcpy (&plain, buffer, sizeof (plain));

    const auto index = (size_t) Lv2Ports::parameterIndex (port);
    // A first report is only recorded. If it says 0.1 while the parameter holds 0.5, the next
    // idle() writes 0.5 to the port; a later report of 0.3 differs from the recorded value and
    // sets the parameter.
    const auto isChange = heardFromHost[index] && hostValues[index] != plain;
    heardFromHost[index] = true;
    hostValues[index] = plain;

    if (! isChange)
        return;

    // setValue() does not notify the processor's listeners, so the host's own change is not
    // written back to it.
    if (auto* parameter = processor.getParameters()[(int) index])
        if (! Lv2ControlPorts::holdsPortValue (*parameter, plain))
            parameter->setValue (Lv2ControlPorts::normalisedValue (*parameter, plain));
}

void Lv2UiInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (parameterIndex >= 0 && parameterIndex < (int) Lv2Ports::numControls)
        writeToHost (parameterIndex);
}

void Lv2UiInstance::writeToHost (int parameterIndex)
{
    const auto& parameter = *processor.getParameters()[parameterIndex];

    // A host that already holds the value (give or take the rounding of the
    // parameter's mapping) is not told it again: it would mark the session
    // modified, and record it in touch or write automation.
    if (heardFromHost[(size_t) parameterIndex] && Lv2ControlPorts::holdsPortValue (parameter, hostValues[(size_t) parameterIndex]))
        return;

    // The value as the parameter stored it, in the plain units of the port.
    const auto plain = Lv2ControlPorts::plainValue (parameter);
    // Recorded before the call, so that a host reporting this value straight back is seen as no
    // change.
    hostValues[(size_t) parameterIndex] = plain;
    // Parameter 3 goes to port 9: 4 + 3 is 7, moved past the two event ports. Format 0 means a
    // plain float.
    writeFunction (controller, Lv2Ports::controlPort (parameterIndex), sizeof (plain), 0, &plain);
}

void Lv2UiInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    touch (parameterIndex, true);
}

void Lv2UiInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    touch (parameterIndex, false);
}

void Lv2UiInstance::touch (int parameterIndex, bool grabbed)
{
    if (touchFeature != nullptr && touchFeature->touch != nullptr
         && parameterIndex >= 0 && parameterIndex < (int) Lv2Ports::numControls)
        touchFeature->touch (touchFeature->handle, Lv2Ports::controlPort (parameterIndex), grabbed);
}
