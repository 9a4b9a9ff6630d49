/*  Arbitrary bytes restored as a project's VST3 state through the built VST3 (the
    sanitized binary of this tree, JUCE's wrapper and all), the way a host restores
    one: IComponent::setState, then the component's state handed to the
    controller's setComponentState, and the bytes also offered to the controller's
    own setState. Some inputs come in a stream that does not tell its size, which
    the wrapper reads another way.

    Checks: nothing crashes or reads outside the data; the state the component
    then writes restores the values it held (RestoreCheck.h).
*/

#include "BareVst3Host.h"
#include "RestoreCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    BareVst3::Instance& instance()
    {
        // Made once: making an instance costs far more than a restore, and a
        // restore does not depend on the ones before it.
        static auto* theInstance = []
        {
            auto* factory = BuiltPlugins::vst3Factory();

            if (factory == nullptr)
            {
                std::fprintf (stderr, "cannot load %s\n", BuiltPlugins::vst3Binary().c_str());
                std::abort();
            }

            auto* made = new BareVst3::Instance (*factory);

            if (! made->isValid())
                std::abort();

            return made;
        }();

        return *theInstance;
    }

    const std::string& defaults()
    {
        static const auto state = BareVst3::Instance (*BuiltPlugins::vst3Factory()).getState();
        return state;
    }

    /** The values the controller shows, which it takes from the component's state. */
    std::vector<double> parameterValues (BareVst3::Instance& plugin)
    {
        std::vector<double> values;

        for (const auto id : plugin.getParameterIds())
            values.push_back (plugin.getController().getParamNormalized (id));

        return values;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = instance();
    const std::string bytes (reinterpret_cast<const char*> (data), size);

    const bool sizedStream = size % 7 != 3;
    plugin.setState (bytes, sizedStream);

    BareVst3::ByteStream forController (bytes);
    plugin.getController().setState (&forController);

    // What it saves must bring back what it holds, to within single-precision
    // rounding, also after it has held another state in between.
    const auto held = parameterValues (plugin);
    const auto saved = plugin.getState();
    plugin.setState (defaults());
    plugin.setState (saved);
    checkRestored (held, parameterValues (plugin));

    return 0;
}
