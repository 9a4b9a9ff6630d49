#pragma once

#include "BuiltPlugins.h"

#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

namespace BuiltPlugins
{
    using Vst2EntryPoint = AEffect* (*) (audioMasterCallback);

    /** VSTPluginMain of the built VST 2 plug-in, or nullptr if it cannot be loaded.
        The library is loaded once and kept: the plug-in's message thread lives as
        long as the library. */
    inline Vst2EntryPoint vst2EntryPoint()
    {
        static void* const library = dlopen (vst2Plugin().c_str(), RTLD_NOW | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<Vst2EntryPoint> (dlsym (library, "VSTPluginMain")) : nullptr;
    }
}
