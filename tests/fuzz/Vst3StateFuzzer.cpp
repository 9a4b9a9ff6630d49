/*  Arbitrary bytes restored as a project's VST3 state through the built VST3 (the
    sanitized binary of this tree, JUCE's wrapper and all), the way a host restores
    one: IComponent::setState, then the component's state handed to the
    controller's setComponentState, and the bytes also offered to the controller's
    own setState. Some inputs come in a stream that does not tell its size, which
    the wrapper reads another way.

    Checks: nothing crashes or reads outside the data; once the state the
    component writes has been restored, it writes the same bytes again.
*/

#include "BareVst3Host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

    // Saved once, the state holds what the plug-in took from the input (a value
    // that is not a number included, which is saved as such and restored as 0);
    // restored and saved again, it must from then on give back the same bytes.
    auto saved = plugin.getState();
    plugin.setState (saved);
    saved = plugin.getState();
    plugin.setState (saved);

    if (plugin.getState() != saved)
    {
        std::fprintf (stderr, "\nthe state the plug-in saved does not restore to itself\n");
        std::abort();
    }

    return 0;
}
