/*
    The two entry points an LV2 host looks up in the binary: the plug-in's
    descriptor and its UI's. Nothing else is exported (Lv2Exports.map).
*/

#include "Lv2PluginInstance.h"
#include "Lv2UiInstance.h"
#include "Lv2Features.h"
#include "formats/adapter/LiveHandles.h"
#include "Lv2OtherCopyUi.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <iostream>

namespace
{
    /** A UI as the host holds it: the editor of one of this copy's instances, or the
        UI that the copy owning the instance made. */
    class UiHandle
    {
    public:
        explicit UiHandle (std::unique_ptr<Lv2UiInstance> ui)      : own (std::move (ui)) {}
        explicit UiHandle (std::unique_ptr<Lv2OtherCopyUi> ui)     : otherCopy (std::move (ui)) {}

        void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            if (own != nullptr)
                own->portEvent (port, bufferSize, format, buffer);
            else
                otherCopy->portEvent (port, bufferSize, format, buffer);
        }

        int idle()
        {
            return own != nullptr ? own->idle() : otherCopy->idle();
        }

    private:
        std::unique_ptr<Lv2UiInstance> own;
        std::unique_ptr<Lv2OtherCopyUi> otherCopy;
    };

    Lv2PluginInstance& pluginOf (LV2_Handle handle)   { return *static_cast<Lv2PluginInstance*> (handle); }

    /** The UI behind a handle the host passes, if it is one of this copy's live UIs.
        Hosts call a UI's functions after its cleanup (jalv.gtk3 sends a last meter
        value once the window has closed) and may pass what they never got from us.
        All of a UI's calls come on the host's UI thread, so a handle found live
        stays live for the call. */
    UiHandle* liveUi (LV2UI_Handle handle)
    {
        return LiveHandles::uis().contains (handle) ? static_cast<UiHandle*> (handle) : nullptr;
    }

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
                LiveHandles::instances().add (instance);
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
            if (LiveHandles::instances().remove (handle))
                delete static_cast<Lv2PluginInstance*> (handle);
        },
        [] (const char* uri) -> const void*
        {
            return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
        }
    };

    //==============================================================================
    std::unique_ptr<UiHandle> makeUi (const char* pluginUri, const char* bundlePath, LV2UI_Write_Function writeFunction,
                                      LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        const auto* instance = Lv2Features::find (features, LV2_INSTANCE_ACCESS_URI);
        auto* parent = const_cast<void*> (Lv2Features::find (features, LV2_UI__parent));

        // The editor needs the processor it shows and a window to live in.
        if (instance == nullptr || parent == nullptr || widget == nullptr)
            return {};

        // Only a live instance of this copy is ever dereferenced; one that another
        // loaded copy made gets that copy's UI, so the editor runs beside its processor.
        if (LiveHandles::instances().contains (instance))
        {
            auto own = std::make_unique<Lv2UiInstance> (*static_cast<Lv2PluginInstance*> (const_cast<void*> (instance)),
                                                        writeFunction, controller, parent,
                                                        static_cast<const LV2UI_Resize*> (Lv2Features::find (features, LV2_UI__resize)),
                                                        static_cast<const LV2UI_Touch*> (Lv2Features::find (features, LV2_UI__touch)));
            *widget = own->getWidget();
            return std::make_unique<UiHandle> (std::move (own));
        }

        if (auto otherCopy = Lv2OtherCopyUi::create (instance, pluginUri, bundlePath, writeFunction, controller, widget, features))
            return std::make_unique<UiHandle> (std::move (otherCopy));

        std::cerr << "Ondravell (LV2): no window: the host's instance-access pointer is no live Ondravell instance in this process\n";
        return {};
    }

    const void* uiExtensionData (const char* uri);

    const LV2UI_Descriptor uiDescriptor
    {
        Lv2Uris::ui,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function writeFunction,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            try
            {
                // Live, and so reachable through the other entry points, only once it is whole.
                auto* ui = makeUi (pluginUri, bundlePath, writeFunction, controller, widget, features).release();

                if (ui != nullptr)
                    LiveHandles::uis().add (ui);

                return ui;
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2UI_Handle handle)
        {
            if (LiveHandles::uis().remove (handle))
                delete static_cast<UiHandle*> (handle);
        },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            if (auto* ui = liveUi (handle))
                ui->portEvent (port, bufferSize, format, buffer);
        },
        uiExtensionData
    };

    const LV2UI_Idle_Interface idleInterface
    {
        [] (LV2UI_Handle handle)
        {
            // Non-zero tells the host the UI is gone: it should stop calling.
            auto* ui = liveUi (handle);
            return ui != nullptr ? ui->idle() : 1;
        }
    };

    const Lv2OtherCopyUi::OwnerLookup ownerLookup
    {
        [] (const void* instance) -> const LV2UI_Descriptor*
        {
            return LiveHandles::instances().contains (instance) ? &uiDescriptor : nullptr;
        }
    };

    const void* uiExtensionData (const char* uri)
    {
        if (uri == nullptr)
            return nullptr;

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        if (std::strcmp (uri, Lv2Uris::ownerLookup) == 0)
            return &ownerLookup;

        return nullptr;
    }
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
