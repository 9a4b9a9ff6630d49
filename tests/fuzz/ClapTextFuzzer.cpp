/*  Arbitrary text handed to the CLAP plug-in's text_to_value for every parameter
    (the sanitized module of this tree, the wrapper and all), as a host's text entry
    does, then the value it read to value_to_text with buffers as small as a host
    may give, each exactly as large as it says.

    Checks: nothing crashes, reads or writes outside the buffers; a value read is
    finite; its text fits the buffer with its terminating zero; and a text the
    plug-in printed in full reads back to the value it printed, to within the
    text's decimals.
*/

#include "BareClapHost.h"
#include "ClapFuzzModule.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    struct Plugin
    {
        BareClap::Host host;
        BareClap::Instance instance { host };
        std::vector<BareClap::Instance::ParameterInfo> infos;
    };

    Plugin& plugin()
    {
        static auto* thePlugin = []
        {
            ClapFuzz::abortUnlessTheModuleLoads();

            auto* made = new Plugin();

            if (! made->instance.isValid() || made->instance.params == nullptr)
                std::abort();

            made->infos = made->instance.parameterInfos();
            return made;
        }();

        return *thePlugin;
    }

    [[noreturn]] void fail (const char* what, const std::string& parameter, const std::string& text)
    {
        std::fprintf (stderr, "\nCLAP parameter text broke its contract: %s (%s, text \"%s\")\n", what, parameter.c_str(), text.c_str());
        std::abort();
    }

    /** The value_to_text of a value into a buffer of exactly `capacity` bytes. */
    std::string print (const Plugin& p, const BareClap::Instance::ParameterInfo& info, double value, uint32_t capacity, bool& ok)
    {
        std::vector<char> buffer (capacity, '\x7f');
        ok = p.instance.params->value_to_text (p.instance.get(), info.id, value, buffer.data(), capacity);

        if (! ok)
            return {};

        const auto length = strnlen (buffer.data(), capacity);

        if (length == capacity)
            fail ("its text is not terminated inside the buffer", info.name, std::string (buffer.data(), capacity));

        return std::string (buffer.data(), length);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = plugin();

    // Hosts hand over zero-terminated text: the input up to its first zero byte.
    const std::string text (reinterpret_cast<const char*> (data), strnlen (reinterpret_cast<const char*> (data), size));

    for (const auto& info : p.infos)
    {
        double value = 0.0;

        if (! p.instance.params->text_to_value (p.instance.get(), info.id, text.c_str(), &value))
            continue;

        if (! std::isfinite (value))
            fail ("it read a value that is not finite", info.name, text);

        for (const uint32_t capacity : { 1u, 6u, (uint32_t) (1 + size % 24), (uint32_t) CLAP_NAME_SIZE })
        {
            bool printed = false;
            const auto shown = print (p, info, value, capacity, printed);

            // A text cut to a small buffer is only checked for its bounds.
            if (! printed || capacity < CLAP_NAME_SIZE)
                continue;

            const auto readBack = p.instance.valueOf (info.id, shown);

            if (! readBack.has_value())
                fail ("it does not read its own text", info.name, shown);

            // Two decimals, or three for the cut-offs: half of the last one, and the
            // single precision the parameters keep their values in.
            if (std::abs (*readBack - value) > 0.0051 + 1.0e-6 * std::abs (value))
                fail ("its own text reads back to another value", info.name, shown);
        }
    }

    return 0;
}
