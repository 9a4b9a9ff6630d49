/*  Arbitrary bytes loaded as a project's saved state into the CLAP plug-in (the
    sanitized module of this tree, the wrapper and all) through its state extension,
    as a host loads one, from a stream that hands out as many bytes a call as some
    hosts' streams do: all at once, a few, one at a time.

    Checks: nothing crashes or reads outside the data; the state the plug-in then
    saves loads back the values it held (RestoreCheck.h), also after it has held
    the defaults in between.
*/

#include "BareClapHost.h"
#include "ClapFuzzModule.h"
#include "RestoreCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    struct Plugin
    {
        BareClap::Host host;
        BareClap::Instance instance { host };
        std::string defaults;
    };

    Plugin& plugin()
    {
        // Made once: making an instance costs far more than a load, and a load does
        // not depend on the ones before it.
        static auto* thePlugin = []
        {
            ClapFuzz::abortUnlessTheModuleLoads();

            auto* made = new Plugin();

            if (! made->instance.isValid() || made->instance.state == nullptr)
                std::abort();

            made->defaults = made->instance.saveState().value_or (std::string());
            return made;
        }();

        return *thePlugin;
    }

    std::vector<double> parameterValues (const BareClap::Instance& instance)
    {
        std::vector<double> values;

        for (const auto& info : instance.parameterInfos())
            values.push_back (instance.value (info.id).value_or (0.0));

        return values;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = plugin();
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const std::uint64_t chunks[] { 1u << 20, 1, 3, 64 };

    p.instance.loadState (bytes, chunks[size % 4]);

    const auto held = parameterValues (p.instance);
    const auto saved = p.instance.saveState();

    if (! saved.has_value())
        std::abort();

    p.instance.loadState (p.defaults);

    if (! p.instance.loadState (*saved))
    {
        std::fprintf (stderr, "\nthe plug-in refused the state it saved itself\n");
        std::abort();
    }

    checkRestored (held, parameterValues (p.instance));
    return 0;
}
