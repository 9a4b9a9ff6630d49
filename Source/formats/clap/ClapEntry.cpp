/*
    What a CLAP host looks up in the binary: clap_entry, and through it the
    plug-in factory with the one plug-in's descriptor. Nothing else is exported
    (ClapExports.map), so two installed copies loaded into one process share
    nothing: each keeps its own instances, JUCE and message thread.
*/

#include "ClapPluginId.h"
#include "ClapPlugin.h"

#include <clap/clap.h>

#include <cstring>

namespace
{
    const char* const features[]
    {
        CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
        CLAP_PLUGIN_FEATURE_STEREO,
        CLAP_PLUGIN_FEATURE_MONO,
        nullptr
    };

    const clap_plugin_descriptor_t descriptor
    {
        CLAP_VERSION_INIT,
        ONDRAVELL_CLAP_PLUGIN_ID,
        "Ondravell",
        "Halvenbrook",
        ONDRAVELL_HOMEPAGE,
        "",
        "",
        ONDRAVELL_VERSION,
        "Adds the rattle of snare wires that follows the level of the drums.",
        features
    };

    const clap_plugin_factory_t factory
    {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
        {
            return index == 0 ? &descriptor : nullptr;
        },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            if (host == nullptr || id == nullptr || std::strcmp (id, ONDRAVELL_CLAP_PLUGIN_ID) != 0
                 || ! clap_version_is_compatible (host->clap_version))
                return nullptr;

            try
            {
                return (new ClapPlugin (host, &descriptor))->getClapPlugin();
            }
            catch (...)
            {
                return nullptr;
            }
        }
    };
}

//==============================================================================
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry
{
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void*
    {
        return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }
};
