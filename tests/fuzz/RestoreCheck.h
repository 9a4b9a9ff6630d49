#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

/*  What the wrapper fuzzers check after each input: the state the plug-in saved,
    restored after another one, brings back the normalised values it held. The
    state keeps each value in decimal and the parameters keep it in their unit, so
    a value comes back to within single-precision rounding, not bit for bit; a
    value that is not finite (a host can set one) is saved as such and read back
    as a number of the parser's choosing, and is not compared.
*/
inline void checkRestored (const std::vector<double>& held, const std::vector<double>& restored)
{
    if (restored.size() != held.size())
        std::abort();

    for (size_t i = 0; i < held.size(); ++i)
    {
        if (! std::isfinite (held[i]))
            continue;

        if (std::abs (restored[i] - held[i]) > 1.0e-6 + 1.0e-5 * std::abs (held[i]))
        {
            std::fprintf (stderr, "\nparameter %d held %.17g, restored from its own state as %.17g\n",
                          (int) i, held[i], restored[i]);
            std::abort();
        }
    }
}
