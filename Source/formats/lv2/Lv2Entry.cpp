/*
    The two entry points an LV2 host looks up in the binary: the plug-in's
    descriptor and its UI's.
*/

#include "Lv2PluginInstance.h"
#include "Lv2UiInstance.h"
#include "Lv2Features.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace
{
    Lv2PluginInstance& pluginOf (LV2_Handle handle)   { return *static_cast<Lv2PluginInstance*> (handle); }
    Lv2UiInstance& uiOf (LV2UI_Handle handle)         { return *static_cast<Lv2UiInstance*> (handle); }

    //==============================================================================
    const LV2_State_Interface stateInterface
    {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle,
            uint32_t, const LV2_Feature* const*)
        {
            return pluginOf (handle).saveState (store, stateHandle);
        },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
            uint32_t, const LV2_Feature* const*)
        {
            return pluginOf (handle).restoreState (retrieve, stateHandle);
        }
    };

    const LV2_Descriptor pluginDescriptor
    {
        Lv2Uris::plugin,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        {
            try
            {
                return new Lv2PluginInstance (sampleRate, features);
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2_Handle handle, uint32_t port, void* location)  { pluginOf (handle).connectPort (port, location); },
        [] (LV2_Handle handle)                                 { pluginOf (handle).activate(); },
        [] (LV2_Handle handle, uint32_t numSamples)            { pluginOf (handle).run (numSamples); },
        [] (LV2_Handle handle)                                 { pluginOf (handle).deactivate(); },
        [] (LV2_Handle handle)                                 { delete static_cast<Lv2PluginInstance*> (handle); },
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
        }
    };

    //==============================================================================
    const LV2UI_Idle_Interface idleInterface
    {
        [] (LV2UI_Handle handle)  { return uiOf (handle).idle(); }
    };

    const LV2UI_Descriptor uiDescriptor
    {
        Lv2Uris::ui,
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function writeFunction,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* plugin = static_cast<Lv2PluginInstance*> (const_cast<void*> (Lv2Features::find (features, LV2_INSTANCE_ACCESS_URI)));
            auto* parent = const_cast<void*> (Lv2Features::find (features, LV2_UI__parent));

            // The editor needs the processor it shows and a window to live in.
            if (plugin == nullptr || parent == nullptr || widget == nullptr)
                return nullptr;

            auto* ui = new Lv2UiInstance (*plugin, writeFunction, controller, parent,
                                          static_cast<const LV2UI_Resize*> (Lv2Features::find (features, LV2_UI__resize)),
                                          static_cast<const LV2UI_Touch*> (Lv2Features::find (features, LV2_UI__touch)));
            *widget = ui->getWidget();
            return ui;
        },
        [] (LV2UI_Handle handle)  { delete static_cast<Lv2UiInstance*> (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            uiOf (handle).portEvent (port, bufferSize, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

//==============================================================================
extern "C"
{
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
    {
        return index == 0 ? &pluginDescriptor : nullptr;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
    {
        return index == 0 ? &uiDescriptor : nullptr;
    }
}
