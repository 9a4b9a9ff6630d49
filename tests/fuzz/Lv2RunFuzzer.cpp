/*  The LV2 plug-in's run() driven as hostile or careless hosts drive it: control
    port values of any bits (NaN, infinities, denormals, huge), ports connected,
    moved and disconnected, audio in place or in separate buffers, calls from 0
    samples to several times the announced maximum, input samples of any bits,
    deactivation and activation, and a saved state restored between runs.

    Checks: nothing crashes, and every output buffer the plug-in writes holds
    only finite samples.

    Input: a script of operations, each one opcode byte and its operands.
*/

#include "Lv2FuzzHost.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int announcedMaximum = 512;
    constexpr size_t bufferLength = 4 * announcedMaximum + 64;

    struct Buffers
    {
        std::array<std::vector<float>, 4> audio;
        std::array<float, Lv2Ports::numPorts> controls {};
        std::array<void*, Lv2Ports::numPorts> connected {};

        // The event ports' sequences, with room for a few events.
        struct Events { LV2_Atom_Sequence sequence; char space[256]; };
        std::array<Events, 2> events {};

        void* locationOf (uint32_t port)
        {
            if (port < Lv2Ports::firstControl)
                return audio[port].data();

            if (Lv2Ports::isEvents (port))
                return &events[port - Lv2Ports::eventsIn];

            return &controls[port];
        }
    };

    /** The byte script, read from the front; past its end, zeros. */
    struct Script
    {
        const std::uint8_t* data;
        size_t size, position = 0;

        bool done() const noexcept   { return position >= size; }
        std::uint8_t byte() noexcept  { return position < size ? data[position++] : 0; }

        float anyFloat() noexcept
        {
            uint32_t bits = 0;

            for (int i = 0; i < 4; ++i)
                bits = (bits << 8) | byte();

            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }
    };

    Lv2FuzzHost& host()
    {
        static auto* theHost = new Lv2FuzzHost (announcedMaximum);
        return *theHost;
    }

    LV2_Handle theInstance()
    {
        static auto handle = host().instantiate (48000.0);
        return handle;
    }

    /** The state a fresh instance saves: restored at the start of every input, and
        between runs where the script asks. */
    const Lv2FuzzHost::SavedState& freshState()
    {
        static const auto saved = []
        {
            Lv2FuzzHost::SavedState state;
            auto handle = host().instantiate (48000.0);
            Lv2FuzzHost::stateOf().save (handle, Lv2FuzzHost::SavedState::store, &state, 0, nullptr);
            lv2_descriptor (0)->cleanup (handle);
            return state;
        }();

        return saved;
    }

    void connect (Buffers& buffers, uint32_t port, void* location)
    {
        buffers.connected[port] = location;
        lv2_descriptor (0)->connect_port (theInstance(), port, location);
    }

    void connectAsAHostDoes (Buffers& buffers)
    {
        for (auto& channel : buffers.audio)
            channel.assign (bufferLength, 0.0f);

        for (auto& events : buffers.events)
            events.sequence.atom = { sizeof (events.space), 0 };

        for (uint32_t port = 0; port < Lv2Ports::numPorts; ++port)
        {
            connect (buffers, port, buffers.locationOf (port));

            if (Lv2Ports::isControl (port))
                buffers.controls[port] = (float) ParameterTable::entries[(size_t) Lv2Ports::parameterIndex (port)].initialValue;
        }
    }

    void checkOutputsFinite (const Buffers& buffers, uint32_t length)
    {
        for (uint32_t port = Lv2Ports::firstAudioOutput; port < Lv2Ports::firstControl; ++port)
            if (const auto* output = static_cast<const float*> (buffers.connected[port]))
                for (uint32_t i = 0; i < length; ++i)
                    fuzzCheck (std::isfinite (output[i]), "an output sample is not finite");

        for (auto port : { Lv2Ports::rattleLevel, Lv2Ports::latency })
            if (const auto* readout = static_cast<const float*> (buffers.connected[port]))
                fuzzCheck (std::isfinite (*readout), "a readout is not finite");

        if (buffers.connected[Lv2Ports::eventsOut] != nullptr)
            fuzzCheck (buffers.events[1].sequence.atom.size <= sizeof (LV2_Atom_Sequence_Body), "events where there are none");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto* descriptor = lv2_descriptor (0);
    const auto& state = Lv2FuzzHost::stateOf();
    auto handle = theInstance();

    static Buffers buffers;
    connectAsAHostDoes (buffers);
    state.restore (handle, Lv2FuzzHost::SavedState::retrieve, const_cast<Lv2FuzzHost::SavedState*> (&freshState()), 0, nullptr);
    descriptor->activate (handle);
    auto active = true;

    Script script { data, size };

    for (int operation = 0; operation < 24 && ! script.done(); ++operation)
    {
        switch (script.byte() % 7)
        {
            case 0:   // a control port's value, any bits
                buffers.controls[Lv2Ports::controlPort (script.byte() % (int) Lv2Ports::numControls)] = script.anyFloat();
                break;

            case 1:   // a port connected to its own buffer, to another port's, or to nothing
            {
                const auto port = (uint32_t) (script.byte() % Lv2Ports::numPorts);
                const auto where = script.byte() % 3;
                const auto other = (uint32_t) (script.byte() % Lv2Ports::firstControl);

                if (where == 0)
                    connect (buffers, port, nullptr);
                else if (port < Lv2Ports::firstControl)
                    connect (buffers, port, buffers.audio[where == 1 ? port : other].data());
                else
                    connect (buffers, port, buffers.locationOf (port));

                break;
            }

            case 2:   // input samples of any bits, at a place in the buffers
            {
                const auto channel = (size_t) (script.byte() % 2);
                const auto at = (size_t) script.byte() * 8 % bufferLength;
                buffers.audio[channel][at] = script.anyFloat();
                break;
            }

            case 3:   // a run of 0 to several times the announced maximum
            {
                const auto high = script.byte();
                const auto length = (uint32_t) ((high << 8 | script.byte()) % (4 * announcedMaximum + 1));

                if (active)
                {
                    descriptor->run (handle, length);
                    checkOutputsFinite (buffers, length);
                }

                break;
            }

            case 4:   // a saved state restored between runs
                state.restore (handle, Lv2FuzzHost::SavedState::retrieve, const_cast<Lv2FuzzHost::SavedState*> (&freshState()), 0, nullptr);
                break;

            case 5:   // deactivated, or activated again
                if (active)
                    descriptor->deactivate (handle);
                else
                    descriptor->activate (handle);

                active = ! active;
                break;

            default:  // a stretch of input all of one value
            {
                const auto value = script.anyFloat();
                std::fill (buffers.audio[0].begin(), buffers.audio[0].end(), value);
                std::fill (buffers.audio[1].begin(), buffers.audio[1].end(), value);
                break;
            }
        }
    }

    if (active)
        descriptor->deactivate (handle);

    return 0;
}
