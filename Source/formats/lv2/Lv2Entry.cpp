/*
    The two entry points an LV2 host looks up in the binary: the plug-in's
    descriptor and its UI's.
*/

#include "Lv2PluginInstance.h"
#include "Lv2UiInstance.h"
#include "Lv2Features.h"
#include "Lv2InstanceRegistry.h"
#include "Lv2OtherCopyUi.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <iostream>

namespace
{
    /** A UI as the host holds it: the editor of one of this copy's instances, or the
        UI that the copy owning the instance made. */
    struct UiHandle
    {
        std::unique_ptr<Lv2UiInstance> own;
        std::unique_ptr<Lv2OtherCopyUi> otherCopy;
    };

    Lv2PluginInstance& pluginOf (LV2_Handle handle)   { return *static_cast<Lv2PluginInstance*> (handle); }
    UiHandle& uiOf (LV2UI_Handle handle)              { return *static_cast<UiHandle*> (handle); }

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
                auto* instance = new Lv2PluginInstance (sampleRate, features);
                Lv2InstanceRegistry::add (instance);
                return instance;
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
        [] (LV2_Handle handle)
        {
            Lv2InstanceRegistry::remove (handle);
            delete static_cast<Lv2PluginInstance*> (handle);
        },
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
        }
    };

    //==============================================================================
    const LV2UI_Idle_Interface idleInterface
    {
        [] (LV2UI_Handle handle)
        {
            auto& ui = uiOf (handle);
            return ui.own != nullptr ? ui.own->idle() : ui.otherCopy->idle();
        }
    };

    const LV2UI_Descriptor uiDescriptor
    {
        Lv2Uris::ui,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function writeFunction,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            const auto* instance = Lv2Features::find (features, LV2_INSTANCE_ACCESS_URI);
            auto* parent = const_cast<void*> (Lv2Features::find (features, LV2_UI__parent));

            // The editor needs the processor it shows and a window to live in.
            if (instance == nullptr || parent == nullptr || widget == nullptr)
                return nullptr;

            auto ui = std::make_unique<UiHandle>();

            // Only a live instance of this copy is ever dereferenced; one that another
            // loaded copy made gets that copy's UI, so the editor runs beside its processor.
            if (Lv2InstanceRegistry::contains (instance))
            {
                ui->own = std::make_unique<Lv2UiInstance> (*static_cast<Lv2PluginInstance*> (const_cast<void*> (instance)),
                                                           writeFunction, controller, parent,
                                                           static_cast<const LV2UI_Resize*> (Lv2Features::find (features, LV2_UI__resize)),
                                                           static_cast<const LV2UI_Touch*> (Lv2Features::find (features, LV2_UI__touch)));
                *widget = ui->own->getWidget();
            }
            else if (! (ui->otherCopy = Lv2OtherCopyUi::create (instance, pluginUri, bundlePath, writeFunction,
                                                                  controller, widget, features)))
            {
                std::cerr << "Ondravell (LV2): no window: the host's instance-access pointer is no live Ondravell instance in this process\n";
                return nullptr;
            }

            return ui.release();
        },
        [] (LV2UI_Handle handle)  { delete static_cast<UiHandle*> (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            auto& ui = uiOf (handle);

            if (ui.own != nullptr)
                ui.own->portEvent (port, bufferSize, format, buffer);
            else
                ui.otherCopy->portEvent (port, bufferSize, format, buffer);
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

    // Asked by another loaded copy of this binary whose UI the host loaded for an
    // instance this copy made (see Lv2OtherCopyUi); the name is that class's
    // ownerLookupSymbol. The pointer is only compared, never dereferenced.
    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* ondravell_lv2ui_descriptor_for_instance (const void* instance)
    {
        return Lv2InstanceRegistry::contains (instance) ? &uiDescriptor : nullptr;
    }
}
