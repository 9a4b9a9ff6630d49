#pragma once

#include "BuiltPlugins.h"

#include <string>

#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace BuiltPlugins
{
    using Vst2EntryPoint = AEffect* (*) (audioMasterCallback);

    /** VSTPluginMain of the built VST 2 plug-in, or nullptr if it cannot be loaded.
        The library is loaded once and kept: the plug-in's message thread lives as
        long as the library. */
    inline Vst2EntryPoint vst2EntryPoint()
    {
       #if defined (_WIN32)
        static const HMODULE library = LoadLibraryA (vst2Plugin().c_str());
        return library != nullptr ? reinterpret_cast<Vst2EntryPoint> (reinterpret_cast<void*> (GetProcAddress (library, "VSTPluginMain"))) : nullptr;
       #else
        static void* const library = dlopen (vst2Plugin().c_str(), RTLD_NOW | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<Vst2EntryPoint> (dlsym (library, "VSTPluginMain")) : nullptr;
       #endif
    }

    /** Why the library could not be loaded, as the system says it. */
    inline std::string libraryLoadError()
    {
       #if defined (_WIN32)
        return "Windows error " + std::to_string (GetLastError());
       #else
        const auto* error = dlerror();
        return error != nullptr ? error : "";
       #endif
    }
}
