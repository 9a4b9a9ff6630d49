#pragma once

#include "engine/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

/*  The material the convolver is measured on: a noise response as long as the
    embedded one, a noise burst with silence after it, and its convolution computed
    directly in double precision as the reference.
*/
namespace ConvolverSignals
{
    constexpr size_t pluginBlockSize = 2048;
    constexpr size_t responseLength = 9228;
    constexpr size_t signalLength = 3000;

    inline std::vector<float> makeNoise (size_t length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v (length);

        for (auto& x : v)
            x = dist (rng);

        return v;
    }

    inline std::vector<float> makeDecayingNoise (size_t length, unsigned seed)
    {
        auto v = makeNoise (length, seed);

        for (size_t i = 0; i < length; ++i)
            v[i] *= std::exp (-static_cast<float> (i) / 2000.0f);

        return v;
    }

    inline const std::vector<float>& getResponse()
    {
        static const auto response = makeDecayingNoise (responseLength, 1);
        return response;
    }

    /** A burst of noise followed by enough silence to hear the whole tail. */
    inline const std::vector<float>& getInput()
    {
        static const auto input = []
        {
            auto v = makeNoise (signalLength, 2);
            v.resize (signalLength + responseLength + 100, 0.0f);
            return v;
        }();

        return input;
    }

    inline const std::vector<double>& getExpectedOutput()
    {
        static const auto expected = []
        {
            const auto& x = getInput();
            const auto& h = getResponse();
            std::vector<double> y (x.size(), 0.0);

            for (size_t n = 0; n < signalLength; ++n)
                for (size_t k = 0; k < h.size() && n + k < y.size(); ++k)
                    y[n + k] += static_cast<double> (x[n]) * static_cast<double> (h[k]);

            return y;
        }();

        return expected;
    }

    /** Processes length samples from input into output (which may be the same) in calls
        of the given sizes, cycling through them. */
    template <typename Convolver>
    void runInCalls (Convolver& convolver, const float* input, float* output, size_t length,
                            const std::vector<size_t>& callSizes)
    {
        for (size_t call = 0, pos = 0; pos < length; ++call)
        {
            const auto n = std::min (callSizes[call % callSizes.size()], length - pos);
            convolver.process (input + pos, output + pos, n);
            pos += n;
        }
    }

    /** Feeds input through the convolver in calls of the given sizes, cycling
        through them, out of place. */
    template <typename Convolver>
    std::vector<float> runInCalls (Convolver& convolver, const std::vector<float>& input,
                                          const std::vector<size_t>& callSizes)
    {
        std::vector<float> output (input.size(), 0.0f);
        runInCalls (convolver, input.data(), output.data(), input.size(), callSizes);
        return output;
    }

    /** Largest deviation from the direct convolution of getInput(), relative to its peak. */
    inline double relativeError (const std::vector<float>& output)
    {
        const auto& expected = getExpectedOutput();
        double peak = 0.0, error = 0.0;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[i]));
            error = std::max (error, std::abs (static_cast<double> (output[i]) - expected[i]));
        }

        return error / peak;
    }
}
