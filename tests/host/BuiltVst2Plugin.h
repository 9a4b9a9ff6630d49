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

    /** A host's call to the effect's dispatcher, with the arguments most calls leave at zero. */
    inline VstIntPtr dispatch (AEffect& effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect.dispatcher (&effect, opcode, index, value, ptr, opt);
    }

    /** Opens the effect and switches it on, at 48 kHz in blocks of up to 512, as a host
        has it running before it opens the editor. */
    inline void openAndSwitchOn (AEffect& effect)
    {
        dispatch (effect, effOpen);
        dispatch (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effect, effSetBlockSize, 0, 512);
        dispatch (effect, effMainsChanged, 0, 1);
    }

    /** The editor's rectangle as effEditGetRect gives it, or nullptr if it gives none. */
    inline const ERect* editorRect (AEffect& effect)
    {
        ERect* rect = nullptr;
        dispatch (effect, effEditGetRect, 0, 0, &rect);
        return rect;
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
