#pragma once

/*  What the LV2 fuzzers' host hands the plug-in: a URI map, a maximum block
    length when asked, and a saved state kept as a host keeps it (key to type,
    flags and bytes). */

#include "formats/lv2/Lv2PluginInstance.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

class Lv2FuzzHost
{
public:
    explicit Lv2FuzzHost (int maxBlockLength = 0)
        : blockLength (maxBlockLength)
    {
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength),
                             sizeof (int32_t), map (LV2_ATOM__Int), &blockLength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        optionsFeature.data = options.data();
        features.push_back (&mapFeature);

        if (maxBlockLength > 0)
            features.push_back (&optionsFeature);

        features.push_back (nullptr);
    }

    uint32_t map (const char* uri)
    {
        const auto found = uris.find (uri);

        if (found != uris.end())
            return found->second;

        const auto urid = (uint32_t) uris.size() + 1;
        uris.emplace (uri, urid);
        return urid;
    }

    LV2_Handle instantiate (double sampleRate) const
    {
        return lv2_descriptor (0)->instantiate (lv2_descriptor (0), sampleRate, "", features.data());
    }

    static const LV2_State_Interface& stateOf()
    {
        return *static_cast<const LV2_State_Interface*> (lv2_descriptor (0)->extension_data (LV2_STATE__interface));
    }

    /** A saved state as a host keeps it. */
    struct SavedState
    {
        struct Value { uint32_t type, flags; std::vector<char> bytes; size_t claimedSize; };
        std::map<uint32_t, Value> values;

        static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value,
                                       size_t size, uint32_t type, uint32_t flags)
        {
            auto* data = static_cast<const char*> (value);
            static_cast<SavedState*> (handle)->values[key] = { type, flags, std::vector<char> (data, data + size), size };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            auto& values = static_cast<SavedState*> (handle)->values;
            const auto found = values.find (key);

            if (found == values.end())
                return nullptr;

            *size = found->second.claimedSize;
            *type = found->second.type;
            *flags = found->second.flags;
            return found->second.bytes.data();
        }
    };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Lv2FuzzHost*> (handle)->map (uri);
    }

    int32_t blockLength;
    std::map<std::string, uint32_t> uris;
    LV2_URID_Map uridMap { this, mapUri };
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    std::vector<const LV2_Feature*> features;
};

[[noreturn]] inline void fuzzFailure (const char* what)
{
    std::fprintf (stderr, "\nthe LV2 plug-in broke its contract: %s\n", what);
    std::abort();
}

inline void fuzzCheck (bool condition, const char* what)
{
    if (! condition)
        fuzzFailure (what);
}
