/*
    The built LV2 binary's audio entry point as hosts drive it: loaded by dlopen,
    instantiated with a URI map and (where the host says) its largest block,
    every port connected as the host lays them out, activated, then run. From the
    second run on, nothing on the calling thread may touch the heap, with a
    control port changing before every block, in each channel layout a host
    uses and at a rate where the chain runs at a lower rate inside.

    The allocation counter (support/AllocationCounter.cpp, linked into this
    program alone) takes the place of the process's allocation functions, so it
    sees the loaded binary's heap calls too; the test checks that it does before
    it trusts a count of zero. Nothing of the plug-in's code is linked in:
    ONDRAVELL_LV2_BINARY is the built binary.
*/

#include "formats/lv2/Lv2Ports.h"
#include "support/AllocationCounter.h"
#include "support/Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    /** How a host connects the audio: both channels on buffers of their own, both
        in place (the output written over the input, as lv2apply and Ardour may
        do), or a mono host's first channel alone. */
    struct Layout
    {
        const char* name;
        bool secondChannel, inPlace;
    };

    constexpr Layout layouts[]
    {
        { "stereo",         true,  false },
        { "stereo in place", true, true  },
        { "mono",           false, false },
    };

    /** The host's rate, the largest block it announces (0: none, the wrapper picks
        its own) and the lengths of its runs, taken in turn. */
    struct Schedule
    {
        double sampleRate;
        int maxBlockLength;
        std::vector<uint32_t> runLengths;
    };

    const Schedule schedules[]
    {
        { 44100.0, 512, { 512, 64, 1, 511, 300 } },
        { 48000.0, 0,   { 256, 8192 } },           // longer than the wrapper's own block: run in pieces
        { 96000.0, 128, { 128, 37 } },             // the chain's lower inner rate, brought up
    };

    constexpr int numCountedRuns = 240;

    // Where in its range each run puts the changed control; the last three are values
    // beyond the range and not numbers at all, which hosts pass on from what a user typed.
    const float controlPositions[] = { 0.2f, 0.9f, 0.5f, 0.0f, 1.0f, 1.5f, -0.5f,
                                       std::numeric_limits<float>::quiet_NaN() };

    float controlValue (int parameter, int run)
    {
        const auto& entry = ParameterTable::entries[(size_t) parameter];
        const auto position = controlPositions[(size_t) run % std::size (controlPositions)];
        return (float) (entry.minValue + (entry.maxValue - entry.minValue) * (double) position);
    }

    /** Drum-like input: a decaying burst of noise every 4000 samples. */
    void fillInput (std::vector<float>& channel, uint32_t length, uint64_t& position)
    {
        for (uint32_t i = 0; i < length; ++i, ++position)
        {
            const auto sinceHit = (float) (position % 4000);
            const auto noise = (float) ((position * 2654435761u) % 2001) / 1000.0f - 1.0f;
            channel[i] = 0.5f * noise * std::exp (-sinceHit / 400.0f);
        }
    }

    struct Library
    {
        Library() : handle (dlopen (ONDRAVELL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL)) {}
        ~Library()   { if (handle != nullptr) dlclose (handle); }

        Library (const Library&) = delete;
        Library& operator= (const Library&) = delete;

        void* const handle;
    };

    /** An atom sequence port's buffer, as a host hands it: input empty, output with room. */
    struct EventBuffer
    {
        LV2_Atom_Sequence sequence;
        std::array<char, 256> space;
    };
}

TEST (Lv2BuiltBinaryRealTime, RunAllocatesNothingFromTheSecondCallOnWhileAControlChangesEveryBlock)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "the allocation counter is off in sanitizer builds";

    Library library;
    ASSERT_NE (library.handle, nullptr) << dlerror();
    const auto descriptorOf = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library.handle, "lv2_descriptor"));
    ASSERT_NE (descriptorOf, nullptr);
    const auto* descriptor = descriptorOf (0);
    ASSERT_NE (descriptor, nullptr);

    for (const auto& schedule : schedules)
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (std::string (layout.name) + " at " + std::to_string ((int) schedule.sampleRate) + " Hz, largest block "
                          + std::to_string (schedule.maxBlockLength));

            Lv2TestHost host (schedule.maxBlockLength);
            LV2_Handle instance = nullptr;

            {
                ScopedAllocationCounter instantiating;
                instance = descriptor->instantiate (descriptor, schedule.sampleRate, "", host.getFeatures());

                // A count of zero below means something only if the counter sees the binary's heap.
                ASSERT_GT (instantiating.getCount(), 0u) << "the counter does not see the loaded binary's allocations";
            }

            ASSERT_NE (instance, nullptr);

            uint32_t longest = 0;

            for (auto length : schedule.runLengths)
                longest = std::max (longest, length);

            std::vector<float> inL (longest), inR (longest), outL (longest), outR (longest);
            std::array<float, Lv2Ports::numControls> controls {};
            float rattleLevel = 0.0f, latency = -1.0f;
            EventBuffer eventsIn {}, eventsOut {};
            eventsIn.sequence.atom = { sizeof (LV2_Atom_Sequence_Body), host.map (LV2_ATOM__Sequence) };

            descriptor->connect_port (instance, Lv2Ports::firstAudioInput, inL.data());
            descriptor->connect_port (instance, Lv2Ports::firstAudioOutput, layout.inPlace ? inL.data() : outL.data());

            if (layout.secondChannel)
            {
                descriptor->connect_port (instance, Lv2Ports::firstAudioInput + 1, inR.data());
                descriptor->connect_port (instance, Lv2Ports::firstAudioOutput + 1, layout.inPlace ? inR.data() : outR.data());
            }

            for (int parameter = 0; parameter < (int) Lv2Ports::numControls; ++parameter)
            {
                controls[(size_t) parameter] = (float) ParameterTable::entries[(size_t) parameter].initialValue;
                descriptor->connect_port (instance, Lv2Ports::controlPort (parameter), &controls[(size_t) parameter]);
            }

            // WET up, so that the meter shows the chain at work.
            controls[ParameterTable::wet] = 0.8f;

            descriptor->connect_port (instance, Lv2Ports::eventsIn, &eventsIn);
            descriptor->connect_port (instance, Lv2Ports::eventsOut, &eventsOut);
            descriptor->connect_port (instance, Lv2Ports::rattleLevel, &rattleLevel);
            descriptor->connect_port (instance, Lv2Ports::latency, &latency);
            descriptor->activate (instance);

            uint64_t position = 0;
            std::size_t allocations = 0;
            int firstAllocatingRun = -1;
            float loudestRattle = Lv2Ports::rattleLevelFloorDecibels;

            for (int run = 0; run <= numCountedRuns; ++run)
            {
                const auto length = schedule.runLengths[(size_t) run % schedule.runLengths.size()];
                fillInput (inL, length, position);
                std::memcpy (inR.data(), inL.data(), sizeof (float) * length);
                eventsOut.sequence.atom = { sizeof (eventsOut.space), 0 };

                // A control the host changes before every block (WET stays up).
                const auto parameter = run % (int) Lv2Ports::numControls;

                if (parameter != ParameterTable::wet)
                    controls[(size_t) parameter] = controlValue (parameter, run);

                if (run == 0)
                {
                    descriptor->run (instance, length);
                    continue;
                }

                ScopedAllocationCounter counter;
                descriptor->run (instance, length);
                const auto count = counter.getCount();

                if (count > 0 && firstAllocatingRun < 0)
                    firstAllocatingRun = run;

                allocations += count;

                if (std::isfinite (rattleLevel))
                    loudestRattle = std::max (loudestRattle, rattleLevel);
            }

            EXPECT_EQ (allocations, 0u) << "heap calls from the second run on, the first in run " << firstAllocatingRun;
            EXPECT_GT (loudestRattle, Lv2Ports::rattleLevelFloorDecibels) << "the chain ran: its rattle reached the meter";
            EXPECT_EQ (latency, 0.0f);

            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
    }
}
