#pragma once

/*  What the CLAP fuzzers do before their first input: make sure the built module has
    loaded, and stop the run with the reason if it has not, rather than fuzz nothing. */

#include "BareClapHost.h"

#include <cstdio>
#include <cstdlib>

namespace ClapFuzz
{
    inline void abortUnlessTheModuleLoads()
    {
        if (BareClap::Module::factory() != nullptr)
            return;

        std::fprintf (stderr, "cannot load %s: %s\n", BareClap::pluginPath().c_str(), BareClap::Module::loadError().c_str());
        std::abort();
    }
}
