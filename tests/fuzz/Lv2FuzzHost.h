#pragma once

/*  What the LV2 fuzzers' host hands the plug-in: a URI map, a maximum block
    length when asked, and a saved state kept as a host keeps it (key to type,
    flags and bytes). */

#include "formats/lv2/Lv2PluginInstance.h"
#include "formats/lv2/Lv2Ports.h"
#include "support/Lv2TestHost.h"

#include <lv2/state/state.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

/** The tests' LV2 host, with what the fuzzers do with it: instances, and the state
    interface with a saved state kept as a host keeps it. */
class Lv2FuzzHost  : public Lv2TestHost
{
public:
    using Lv2TestHost::Lv2TestHost;

    LV2_Handle instantiate (double sampleRate) const
    {
        return lv2_descriptor (0)->instantiate (lv2_descriptor (0), sampleRate, "", getFeatures());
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
