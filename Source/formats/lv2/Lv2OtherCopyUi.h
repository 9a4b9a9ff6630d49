#pragma once

#include <lv2/ui/ui.h>

#include <memory>

//==============================================================================
/**
    The UI of an instance that another loaded copy of this binary made.

    With two installed bundles of the same plug-in, a host may load the plug-in
    from one copy and the UI from the other. The editor must then run in the copy
    that owns the instance (its JUCE, its processor, its message thread): this
    finds that copy among the libraries the process has loaded, asks it whether
    the instance is one of its live ones (the pointer is never dereferenced here),
    and hands the UI over to that copy's own UI entry. The other copy stays loaded
    while the UI lives.

    The question goes through LV2's own entry point, lv2ui_descriptor, which every
    copy exports anyway: a descriptor with this plug-in's UI URI answers
    Lv2Uris::ownerLookup in its extension_data with an OwnerLookup. So the binary
    exports nothing of its own beyond LV2's two entry points.

    Nothing of JUCE runs in this copy on that path, so unloading it leaves no
    thread, timer or callback behind.
*/
class Lv2OtherCopyUi
{
public:
    /** The UI made by the copy that owns the instance, or nullptr if no loaded copy does. */
    static std::unique_ptr<Lv2OtherCopyUi> create (const void* instance, const char* pluginUri, const char* bundlePath,
                                                   LV2UI_Write_Function, LV2UI_Controller, LV2UI_Widget*,
                                                   const LV2_Feature* const* features);
    ~Lv2OtherCopyUi();

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    int idle();

    /** What each copy's UI descriptor hands out for Lv2Uris::ownerLookup. */
    struct OwnerLookup
    {
        /** That copy's UI descriptor where the instance is one of its live ones, else
            nullptr. The pointer is only compared, never dereferenced. */
        const LV2UI_Descriptor* (*descriptorForInstance) (const void* instance);
    };

private:
    Lv2OtherCopyUi (void* library, const LV2UI_Descriptor*, LV2UI_Handle);

    void* const library;
    const LV2UI_Descriptor* const descriptor;
    const LV2UI_Handle handle;
    const LV2UI_Idle_Interface* const idleInterface;
};
