/*
 * Checks the convolver from the outside and in its parts. Most suites set up a convolver with
 * init, feed it a signal in calls of chosen lengths and compare the output with a reference, by
 * relative error, or exactly where two runs must agree. The host block tests also examine the
 * section plan that the convolver's layout follows. The kernel suites go below the convolver and
 * compare the spectral products and the direct head with double-precision sums, once for each
 * supported instruction set.
 */
#include "support/ConvolverSignals.h"
#include "support/UniformConvolver.h"
#include "engine/convolution/ConvolutionEngines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so it has to live beside the class.
static void PrintTo (ConvolverLayout layout, std::ostream* os)
{
    *os << (layout == ConvolverLayout::nonUniform ? "nonUniform" : "uniform");
}

namespace kernels
{
    static void PrintTo (InstructionSet set, std::ostream* os)
    {
        *os << getName (set);
    }
}

namespace
{
    using Layout = ConvolverLayout;

    using namespace ConvolverSignals;

    // The fixed seed gives the same 64 lengths on every call, so a failure can be repeated. The
    // standard leaves the distribution's algorithm to the library, so another standard library may
    // give other lengths.
    std::vector<size_t> randomCallSizes()
    {
        std::mt19937 rng (3);
        std::uniform_int_distribution<size_t> dist (1, 5000);
        std::vector<size_t> sizes (64);

        for (auto& s : sizes)
            s = dist (rng);

        return sizes;
    }

    /** As runInCalls, in place. */
    template <typename Convolver>
    std::vector<float> runInPlaceInCalls (Convolver& convolver, std::vector<float> buffer,
                                          const std::vector<size_t>& callSizes)
    {
        // The buffer is taken by value, so the caller's signal survives although source and
        // destination are the same pointer here.
        runInCalls (convolver, buffer.data(), buffer.data(), buffer.size(), callSizes);
        return buffer;
    }

    std::string layoutName (Layout layout)
    {
        return layout == Layout::nonUniform ? "nonUniform" : "uniform";
    }

    //==============================================================================
    struct CallPattern
    {
        // Where this name becomes part of a GoogleTest parameter name it may hold only letters,
        // digits and underscores. Patterns that are used just for a trace may contain spaces.
        std::string name;
        std::vector<size_t> sizes;
    };

    void PrintTo (const CallPattern& pattern, std::ostream* os)    { *os << pattern.name; }

    class ConvolverAccuracy : public testing::TestWithParam<std::tuple<Layout, CallPattern>> {};

    TEST_P (ConvolverAccuracy, MatchesDirectConvolution)
    {
        const auto [layout, pattern] = GetParam();

        LayoutConvolver convolver (layout);
        ASSERT_TRUE (convolver.init (pluginBlockSize, getResponse().data(), getResponse().size()));

        EXPECT_LT (relativeError (runInCalls (convolver, getInput(), pattern.sizes)), 1.0e-6);
    }

    // Combine pairs both layouts with all six patterns, which makes twelve tests with names such
    // as nonUniform_sixtyFour.
    INSTANTIATE_TEST_SUITE_P (CallSizes, ConvolverAccuracy,
        testing::Combine (testing::Values (Layout::nonUniform, Layout::uniform),
                          testing::Values (CallPattern { "one", { 1 } },
                                           CallPattern { "sixtyFour", { 64 } },
                                           CallPattern { "twoThousandFortyEight", { 2048 } },
                                           CallPattern { "threeThousand", { 3000 } },
                                           CallPattern { "mixedSmall", { 1, 7, 128, 33, 1023, 2, 515 } },
                                           CallPattern { "random", randomCallSizes() })),
        [] (const auto& paramInfo)
        {
            return layoutName (std::get<0> (paramInfo.param)) + "_" + std::get<1> (paramInfo.param).name;
        });

    //==============================================================================
    class ConvolverLayouts : public testing::TestWithParam<Layout> {};

    TEST_P (ConvolverLayouts, InPlaceMatchesOutOfPlace)
    {
        const auto callSizes = randomCallSizes();

        LayoutConvolver outOfPlace (GetParam());
        ASSERT_TRUE (outOfPlace.init (pluginBlockSize, getResponse().data(), getResponse().size()));
        const auto expected = runInCalls (outOfPlace, getInput(), callSizes);

        LayoutConvolver inPlace (GetParam());
        ASSERT_TRUE (inPlace.init (pluginBlockSize, getResponse().data(), getResponse().size()));

        // Equality is exact because both convolvers get the same calls. It fails if the convolver
        // overwrites input samples in the shared buffer that it still has to read.
        EXPECT_EQ (runInPlaceInCalls (inPlace, getInput(), callSizes), expected);
    }

    TEST_P (ConvolverLayouts, InitDiscardsPreviousResponseAndState)
    {
        LayoutConvolver convolver (GetParam());
        // The first response has another length and block size. The 4321 samples run through it
        // are four blocks of 1024 and 225 more, so the second init arrives in the middle of such a
        // block, with old history and old output still pending. Any remainder would add to the
        // error measured below.
        const auto other = makeDecayingNoise (5000, 9);
        ASSERT_TRUE (convolver.init (1024, other.data(), other.size()));
        runInCalls (convolver, makeNoise (4321, 10), { 100 });

        ASSERT_TRUE (convolver.init (pluginBlockSize, getResponse().data(), getResponse().size()));

        EXPECT_LT (relativeError (runInCalls (convolver, getInput(), { 64 })), 1.0e-6);
    }

    TEST_P (ConvolverLayouts, SilentResponseGivesSilence)
    {
        const std::vector<float> zeros (responseLength, 0.0f);
        // Each sample lies below the level under which a response's tail is trimmed, so nothing of
        // this response is left. The output must then be exactly zero, not merely very quiet.
        const std::vector<float> belowThreshold (responseLength, 9.0e-7f);

        struct Case { std::string name; const float* ir; size_t length; };

        for (const auto& c : { Case { "empty", nullptr, 0 },
                               Case { "zeros", zeros.data(), zeros.size() },
                               Case { "below threshold", belowThreshold.data(), belowThreshold.size() } })
        {
            SCOPED_TRACE (c.name);

            LayoutConvolver convolver (GetParam());
            // An empty response is valid, even as a null pointer, as long as its length is zero.
            // InvalidArgumentsFailAndSilence covers null with a length of 100, which must fail.
            ASSERT_TRUE (convolver.init (pluginBlockSize, c.ir, c.length));

            const auto output = runInCalls (convolver, getInput(), { 300 });
            EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float x) { return x == 0.0f; }));
        }
    }

    TEST_P (ConvolverLayouts, InvalidArgumentsFailAndSilence)
    {
        const auto& h = getResponse();

        struct Case { std::string name; size_t blockSize; const float* ir; size_t length; };

        // Each case breaks one rule only. 8 and 131072 are both powers of two, so they can fail
        // only by the lower and upper size limits, while 2000 fails for its form.
        for (const auto& c : { Case { "zero block size", 0, h.data(), h.size() },
                               Case { "block size not a power of two", 2000, h.data(), h.size() },
                               Case { "block size too small", 8, h.data(), h.size() },
                               Case { "block size too large", 131072, h.data(), h.size() },
                               Case { "null response with a length", pluginBlockSize, nullptr, 100 } })
        {
            SCOPED_TRACE (c.name);

            // A working convolver first, so that a failed init must also drop it.
            LayoutConvolver convolver (GetParam());
            ASSERT_TRUE (convolver.init (pluginBlockSize, h.data(), h.size()));
            runInCalls (convolver, makeNoise (1000, 4), { 256 });

            EXPECT_FALSE (convolver.init (c.blockSize, c.ir, c.length));

            auto buffer = getInput();
            // The buffer goes in holding the input signal, so a convolver that returned without
            // writing would leave that signal there and fail the check for zeros.
            convolver.process (buffer.data(), buffer.data(), buffer.size());
            EXPECT_TRUE (std::all_of (buffer.begin(), buffer.end(), [] (float x) { return x == 0.0f; }));
        }
    }

    INSTANTIATE_TEST_SUITE_P (Layouts, ConvolverLayouts,
                              testing::Values (Layout::nonUniform, Layout::uniform),
                              [] (const auto& paramInfo) { return layoutName (paramInfo.param); });

    //==============================================================================
    // The layout follows the host's block size: every block size below picks another
    // first partition (or the direct head), and 8192 raises the largest partition.
    class ConvolverHostBlocks : public testing::TestWithParam<size_t> {};

    TEST_P (ConvolverHostBlocks, LayoutCoversTheResponseWithGrowingPartitions)
    {
        const auto hostBlock = GetParam();
        const auto plan = convolution::planLayout (responseLength, pluginBlockSize, hostBlock);
        // A power of two has a single bit set, so ANDing it with itself minus one gives zero: 512
        // & 511 is 0, but 480 & 479 is 448. Host blocks of 64 or more that pass need no direct
        // head and become the chunk size. Others get a head of 64 taps and chunks of 64.
        const bool immediate = hostBlock >= 64 && (hostBlock & (hostBlock - 1)) == 0;

        ASSERT_FALSE (plan.sections.empty());
        EXPECT_EQ (plan.headLength, immediate ? 0u : 64u);
        EXPECT_EQ (plan.chunkSize, immediate ? hostBlock : 64u);
        EXPECT_EQ (plan.sections.front().blockSize, plan.chunkSize);

        auto covered = plan.headLength;

        for (const auto& section : plan.sections)
        {
            SCOPED_TRACE (section.offset);
            // Each section has to start where the one before it ended, the first one right after
            // the head. A gap would lose taps of the response and an overlap would count them
            // twice.
            EXPECT_EQ (section.offset, covered);
            EXPECT_GT (section.numPartitions, 0u);
            EXPECT_EQ (section.blockSize % plan.chunkSize, 0u);
            // The first section's blocks are as long as a chunk, so a host block above
            // pluginBlockSize has to raise this limit with it.
            EXPECT_LE (section.blockSize, std::max (pluginBlockSize, plan.chunkSize));

            // Delayed sections must not be due before their block is complete, and the
            // grown ones keep a block of slack to spread their work over.
            if (section.offset > 0)
            {
                EXPECT_GE (section.offset, section.blockSize);
            }

            if (section.blockSize > plan.chunkSize)
            {
                // With chunks of 64, a section with blocks of 256 may not start before tap 512.
                // Its input block is complete after 256 samples, which leaves another 256 before
                // the result is due.
                EXPECT_GE (section.offset, 2 * section.blockSize);
            }

            if (&section != &plan.sections.front())
            {
                // The loop binds sections by reference, so &section points into the vector and
                // &section - 1 is the previous element. Looping over copies would break this and
                // the check for the first section.
                EXPECT_GT (section.blockSize, (&section - 1)->blockSize);
            }

            covered = section.offset + section.blockSize * section.numPartitions;
        }

        EXPECT_GE (covered, responseLength);
        // The last section may reach past the response by less than one of its blocks, so a
        // partition that holds no tap at all is an error.
        EXPECT_LT (covered - responseLength, plan.sections.back().blockSize);
    }

    TEST_P (ConvolverHostBlocks, MatchesDirectConvolutionInCallsAcrossEveryBoundary)
    {
        const auto hostBlock = GetParam();

        // Calls of exactly the host block, calls that end one sample before and after
        // each of its boundaries in turn, and calls that straddle every larger boundary.
        for (const auto& pattern : { CallPattern { "host block", { hostBlock } },
                                     CallPattern { "off by one", { hostBlock - 1, hostBlock + 1 } },
                                     CallPattern { "mixedSmall", { 1, 7, 128, 33, 1023, 2, 515 } },
                                     CallPattern { "random", randomCallSizes() } })
        {
            SCOPED_TRACE (pattern.name);

            // The announcement comes after a response is in and a signal has run, as a
            // host's prepare does: it must lay out again and forget that signal.
            PartitionedConvolver convolver;
            ASSERT_TRUE (convolver.init (pluginBlockSize, getResponse().data(), getResponse().size()));
            runInCalls (convolver, makeNoise (777, 11), { 100 });
            ASSERT_TRUE (convolver.prepareForHostBlockSize (hostBlock));

            const auto output = runInCalls (convolver, getInput(), pattern.sizes);
            EXPECT_LT (relativeError (output), 1.0e-6);

            // The same calls in place, with the block size announced before the response.
            PartitionedConvolver inPlace;
            ASSERT_TRUE (inPlace.prepareForHostBlockSize (hostBlock));
            ASSERT_TRUE (inPlace.init (pluginBlockSize, getResponse().data(), getResponse().size()));

            // Equality covers the order of setup as well as the shared buffer: announcing the
            // block size before or after init must lead to the same layout with an empty history.
            EXPECT_EQ (runInPlaceInCalls (inPlace, getInput(), pattern.sizes), output);
        }
    }

    // 16 is too small and 480 is no power of two, so these two run with the direct head. The other
    // eight run without it.
    INSTANTIATE_TEST_SUITE_P (HostBlocks, ConvolverHostBlocks,
                              testing::Values<size_t> (16, 64, 128, 256, 480, 512, 1024, 2048, 4096, 8192),
                              [] (const auto& paramInfo) { return std::to_string (paramInfo.param); });

    //==============================================================================
    // A short response lies entirely in the direct head, where an impulse passes the
    // taps through exactly, so the trimmed length can be checked sample by sample.
    TEST (ConvolverTrimming, ImpulseGivesResponseWithoutNearSilentTail)
    {
        const auto twoToMinus19 = std::ldexp (1.0f, -19); // about 1.9e-6, exactly representable

        struct Case { std::string name; std::vector<float> tail; size_t keptTailSamples; };

        for (const auto& c : { Case { "near-silent samples dropped", { 9.9e-7f, -5.0e-7f, 0.0f }, 0 },
                               Case { "sample above threshold kept", { twoToMinus19, 5.0e-7f }, 1 },
                               Case { "negative sample above threshold kept", { -twoToMinus19 }, 1 },
                               Case { "small samples before the end kept", { 5.0e-7f, 0.25f, 1.0e-7f }, 2 } })
        {
            SCOPED_TRACE (c.name);

            auto response = makeDecayingNoise (40, 5);
            // Trimming cuts only behind the last sample above the threshold. In the last case that
            // is 0.25f, so 40 + 2 = 42 samples stay: 5.0e-7f in front of it is kept and 1.0e-7f
            // behind it is dropped.
            const auto keptLength = response.size() + c.keptTailSamples;
            response.insert (response.end(), c.tail.begin(), c.tail.end());

            std::vector<float> expected (100, 0.0f);
            std::copy (response.begin(), response.begin() + (long) keptLength, expected.begin());

            std::vector<float> impulse (expected.size(), 0.0f);
            impulse[0] = 1.0f;

            PartitionedConvolver convolver;
            ASSERT_TRUE (convolver.init (pluginBlockSize, response.data(), response.size()));

            // The impulse would pass a tail sample of 9.9e-7f through unchanged, so only real
            // trimming gives the exact zeros expected after keptLength.
            EXPECT_EQ (runInCalls (convolver, impulse, { 17 }), expected);
        }
    }

    //==============================================================================
    // Each instruction set's kernels against double-precision arithmetic, on every set
    // this processor runs (the plug-in picks the best of them at run time).
    class ConvolutionKernelSets : public testing::TestWithParam<kernels::InstructionSet>
    {
    protected:
        // A skip in SetUp keeps the test body from running, so kernels with instructions this
        // processor lacks are not called, which could end the whole test program.
        void SetUp() override
        {
            if (! kernels::isSupported (GetParam()))
                GTEST_SKIP() << "not in this build or not run by this processor";
        }
    };

    TEST_P (ConvolutionKernelSets, MultiplyAccumulateMatchesComplexProductsInTheGivenBins)
    {
        constexpr size_t partitionSize = 64, numPartitions = 3;
        const convolution::RealFft fft (2 * partitionSize);
        ASSERT_TRUE (fft.isValid());

        const auto numFloats = fft.getNumSpectrumFloats();
        const auto h = makeNoise (partitionSize * numPartitions, 20);
        const convolution::PartitionSpectra spectra (fft, h.data(), h.size(), partitionSize, numPartitions);

        // These arrays are const but still hand out writable blocks, which the loop below fills.
        const convolution::BlockArray x (numPartitions, numFloats), start (1, numFloats), result (1, numFloats);
        const auto values = makeNoise ((numPartitions + 2) * numFloats, 21);

        for (size_t i = 0; i < numFloats; ++i)
        {
            for (size_t k = 0; k < numPartitions; ++k)
                x[k][i] = values[k * numFloats + i];

            start[0][i] = values[numPartitions * numFloats + i];
            // This marker shows which floats the kernel wrote. Inside the range it also exposes a
            // kernel that adds to the old result instead of beginning from start.
            result[0][i] = 1234.0f;
        }

        const float* inputs[] = { x[0], x[1], x[2] };

        // Two partitions from the second on, in a range of bins that leaves some out on both sides.
        constexpr size_t begin = 16, end = 96;
        // Partitions 1 and 2 are multiplied with inputs[0] and inputs[1]. The limits count floats,
        // with real and imaginary parts side by side, so 16 to 96 covers bins 8 to 47.
        convolution::multiplyAccumulateRangeWith (GetParam(), inputs, spectra, 1, 2, start[0], result[0], begin, end);

        for (size_t i = 0; i < numFloats; i += 2)
        {
            SCOPED_TRACE (i);

            if (i < begin || i >= end)
            {
                EXPECT_EQ (result[0][i], 1234.0f);
                continue;
            }

            double re = start[0][i], im = start[0][i + 1];

            for (size_t k = 0; k < 2; ++k)
            {
                const double xr = x[k][i], xi = x[k][i + 1];
                const double hr = spectra.get (1 + k)[i], hi = spectra.get (1 + k)[i + 1];
                re += xr * hr - xi * hi;
                im += xr * hi + xi * hr;
            }

            // The tolerance is absolute near zero and grows with the value: for a sum of 3 it is
            // 4.0e-5. A purely relative one would fail where the products cancel.
            EXPECT_NEAR (result[0][i], re, 1.0e-5 * (1.0 + std::abs (re)));
            EXPECT_NEAR (result[0][i + 1], im, 1.0e-5 * (1.0 + std::abs (im)));
        }
    }

    TEST_P (ConvolutionKernelSets, DirectHeadMatchesDirectConvolutionForAnyCallSize)
    {
        constexpr size_t numTaps = 64;
        const auto taps = makeNoise (numTaps, 22);
        const auto input = makeNoise (1000, 23);

        convolution::DirectHead head (taps.data(), taps.size(), numTaps, 64, GetParam());

        // Calls shorter than a group, whole groups and groups with a remainder.
        const std::vector<size_t> callSizes { 1, 2, 7, 8, 9, 64, 3, 15, 16, 33 };
        std::vector<float> output (input.size());

        // The ten lengths add up to 158, so the list runs six times and part of a seventh, where
        // the last call is cut to 25 samples. The head must carry its input history across all
        // these calls.
        for (size_t pos = 0, call = 0; pos < input.size(); ++call)
        {
            const auto n = std::min (callSizes[call % callSizes.size()], input.size() - pos);
            head.process (input.data() + pos, output.data() + pos, n);
            pos += n;
        }

        for (size_t i = 0; i < input.size(); ++i)
        {
            double expected = 0.0;

            // The limit k <= i treats everything before the first sample as silence and keeps the
            // unsigned i - k from wrapping. All 64 taps take part from sample 63 on.
            for (size_t k = 0; k < numTaps && k <= i; ++k)
                expected += static_cast<double> (taps[k]) * input[i - k];

            // ASSERT stops at the first wrong sample, since one broken kernel could otherwise
            // report hundreds.
            ASSERT_NEAR (output[i], expected, 1.0e-5) << "at sample " << i;
        }
    }

    // Every set is listed, supported or not, so those that cannot run here show up as skipped
    // instead of going unnoticed.
    INSTANTIATE_TEST_SUITE_P (KernelSets, ConvolutionKernelSets,
                              testing::ValuesIn (kernels::allInstructionSets),
                              [] (const auto& paramInfo) { return std::string (kernels::getName (paramInfo.param)); });
}
