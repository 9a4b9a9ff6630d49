#pragma once

#include "BuiltPlugins.h"

#include <pluginterfaces/base/ipluginbase.h>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace BuiltPlugins
{
    /** The built VST3 bundle's factory, or nullptr if it cannot be loaded. The library
        is loaded once and its module entered, as a host does, and then kept. */
    inline Steinberg::IPluginFactory* vst3Factory()
    {
        static Steinberg::IPluginFactory* const factory = []() -> Steinberg::IPluginFactory*
        {
           #if defined (_WIN32)
            // A Windows module is entered through InitDll.
            auto* library = LoadLibraryA (vst3Binary().c_str());

            if (library == nullptr)
                return nullptr;

            if (auto entry = reinterpret_cast<bool (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "InitDll"))))
                if (! entry())
                    return nullptr;

            auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "GetPluginFactory")));
            return getFactory != nullptr ? getFactory() : nullptr;
           #else
            auto* library = dlopen (vst3Binary().c_str(), RTLD_NOW | RTLD_LOCAL);

            if (library == nullptr)
                return nullptr;

            if (auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry")))
                if (! entry (library))
                    return nullptr;

            auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
            return getFactory != nullptr ? getFactory() : nullptr;
           #endif
        }();

        return factory;
    }
}
