/*
 * Finds, among the libraries already loaded, the copy of this binary that made a given instance,
 * and wraps the UI which that copy builds. create() asks each other library for its owner lookup
 * and lets the one that recognises the instance instantiate the UI; port events and idle calls are
 * then forwarded through that copy's descriptor. The library reference is held until the
 * destructor, since the descriptor and the UI's code live in that library.
 */
#include "Lv2OtherCopyUi.h"
#include "Lv2Ports.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Where this copy is mapped: the other copies are the libraries elsewhere.
    const void* ownBase()
    {
        Dl_info info {};
        dladdr (reinterpret_cast<const void*> (&ownBase), &info);
        return info.dli_fbase;
    }

    std::vector<std::string> otherLoadedLibraries()
    {
        struct Search
        {
            const void* base;
            std::vector<std::string> names;
        } search { ownBase(), {} };

        // The callback must convert to a C function pointer, so it captures nothing and its state
        // travels through data. Names are copied to outlive the walk; an empty one, as glibc
        // reports for the main program, is skipped.
        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                         {
                             auto& s = *static_cast<Search*> (data);

                             if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0'
                                  && reinterpret_cast<const void*> (info->dlpi_addr) != s.base)
                                 s.names.emplace_back (info->dlpi_name);

                             // Zero keeps the walk going; any other value would end it at this
                             // library.
                             return 0;
                         },
                         &search);

        return search.names;
    }

    /** The owner lookup of a library that is another copy of this binary: its UI
        descriptor carries our UI's URI and answers our private extension. Other
        plug-ins' libraries have other URIs, and are only asked for their descriptors. */
    const Lv2OtherCopyUi::OwnerLookup* ownerLookupOf (void* library)
    {
        const auto descriptorOf = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));

        if (descriptorOf == nullptr)
            return nullptr;

        // Descriptors are numbered from 0 up to the first nullptr: a library with two UIs, neither
        // of them ours, is asked for 0, 1 and 2.
        for (uint32_t index = 0;; ++index)
        {
            const auto* descriptor = descriptorOf (index);

            if (descriptor == nullptr)
                return nullptr;

            if (descriptor->URI != nullptr && std::strcmp (descriptor->URI, Lv2Uris::ui) == 0)
            {
                const auto* lookup = descriptor->extension_data != nullptr
                                         ? static_cast<const Lv2OtherCopyUi::OwnerLookup*> (descriptor->extension_data (Lv2Uris::ownerLookup))
                                         : nullptr;

                return lookup != nullptr && lookup->descriptorForInstance != nullptr ? lookup : nullptr;
            }
        }
    }
}

//==============================================================================
std::unique_ptr<Lv2OtherCopyUi> Lv2OtherCopyUi::create (const void* instance, const char* pluginUri, const char* bundlePath,
                                                        LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                                                        LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (instance == nullptr)
        return {};

    for (const auto& name : otherLoadedLibraries())
    {
        // Only a library that is loaded already: this takes a reference, never loads one.
        auto* candidate = dlopen (name.c_str(), RTLD_LAZY | RTLD_NOLOAD);

        if (candidate == nullptr)
            continue;

        const auto* lookup = ownerLookupOf (candidate);
        const auto* owner = lookup != nullptr ? lookup->descriptorForInstance (instance) : nullptr;

        if (owner != nullptr && owner->instantiate != nullptr)
        {
            auto* ownersUi = owner->instantiate (owner, pluginUri, bundlePath, writeFunction, controller, widget, features);

            if (ownersUi != nullptr)
                return std::unique_ptr<Lv2OtherCopyUi> (new Lv2OtherCopyUi (candidate, owner, ownersUi));
        }

        // Reached whenever no UI was made, so a reference taken above is either handed to the
        // returned object or dropped here. After this, owner is only compared with nullptr, as its
        // library may be unmapped.
        dlclose (candidate);

        // Only one copy can own the instance: if it made no UI, no other will.
        if (owner != nullptr)
            break;
    }

    return {};
}

// idleInterface is read through the descriptor member, so descriptor has to stay declared before
// it in the class: members are initialised in declaration order.
Lv2OtherCopyUi::Lv2OtherCopyUi (void* libraryToKeep, const LV2UI_Descriptor* descriptorToUse, LV2UI_Handle handleToUse)
    : library (libraryToKeep),
      descriptor (descriptorToUse),
      handle (handleToUse),
      idleInterface (descriptor->extension_data != nullptr
                         ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                         : nullptr)
{
}

Lv2OtherCopyUi::~Lv2OtherCopyUi()
{
    // This runs code in the other library, so it has to come before the reference is dropped.
    descriptor->cleanup (handle);
    dlclose (library);
}

void Lv2OtherCopyUi::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (descriptor->port_event != nullptr)
        descriptor->port_event (handle, port, bufferSize, format, buffer);
}

int Lv2OtherCopyUi::idle()
{
    // Without an idle interface the answer is 0, which lets the host go on calling; non-zero would
    // say the UI is gone.
    return idleInterface != nullptr && idleInterface->idle != nullptr ? idleInterface->idle (handle) : 0;
}
