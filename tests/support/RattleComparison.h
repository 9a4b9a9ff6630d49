#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

/** Whether two renders add the same rattle, whatever their sample rates: the same
    level, the same spectral centre, the same rise and fall over time. The rattle is
    noise, so two renders never match sample for sample; these are what a listener
    hears of it. */
namespace RattleComparison
{
    constexpr double largestLevelDifferenceDb = 0.5;
    constexpr double largestCentroidDifference = 0.05;   // as a fraction of the reference's
    constexpr double smallestEnvelopeCorrelation = 0.95;
    constexpr double envelopeWindowSeconds = 0.010;

    // Without JUCE, so that hosts written without it (the CLAP test host) compare too.
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** What a chain added to its input (its output less the dry share), at a rate. */
    struct Added
    {
        std::vector<float> samples;
        double sampleRate;
    };

    inline double rmsDecibels (const Added& added)
    {
        auto sum = 0.0;

        for (auto sample : added.samples)
            sum += (double) sample * sample;

        return 10.0 * std::log10 (sum / (double) added.samples.size() + 1.0e-30);
    }

    /** The power-weighted mean frequency, over Hann-windowed frames of about 40 ms. */
    /** An in-place radix-2 transform (the size a power of two): enough for measuring,
        and it keeps these checks free of any FFT the plug-in itself uses. */
    inline void transform (std::vector<std::complex<double>>& bins)
    {
        const auto size = bins.size();

        for (size_t i = 1, j = 0; i < size; ++i)
        {
            auto bit = size >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (bins[i], bins[j]);
        }

        for (size_t length = 2; length <= size; length <<= 1)
        {
            const auto step = std::polar (1.0, -twoPi / (double) length);

            for (size_t start = 0; start < size; start += length)
            {
                std::complex<double> twiddle (1.0);

                for (size_t k = 0; k < length / 2; ++k, twiddle *= step)
                {
                    const auto odd = bins[start + k + length / 2] * twiddle;
                    bins[start + k + length / 2] = bins[start + k] - odd;
                    bins[start + k] += odd;
                }
            }
        }
    }

    /** The power-weighted mean frequency, over Hann-windowed frames of about 40 ms. */
    inline double spectralCentroid (const Added& added)
    {
        size_t frameSize = 256;

        while ((double) frameSize < 0.04 * added.sampleRate)
            frameSize *= 2;

        std::vector<double> power (frameSize / 2 + 1, 0.0);
        std::vector<std::complex<double>> frame (frameSize);

        for (size_t start = 0; start + frameSize <= added.samples.size(); start += frameSize / 2)
        {
            for (size_t i = 0; i < frameSize; ++i)
                frame[i] = added.samples[start + i]
                         * (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) frameSize));

            transform (frame);

            for (size_t bin = 0; bin < power.size(); ++bin)
                power[bin] += std::norm (frame[bin]);
        }

        auto weighted = 0.0, total = 0.0;

        for (size_t bin = 0; bin < power.size(); ++bin)
        {
            weighted += power[bin] * (double) bin * added.sampleRate / (double) frameSize;
            total += power[bin];
        }

        return weighted / total;
    }

    /** RMS of every 10 ms, for the same stretches of time whatever the rate. */
    inline std::vector<double> envelope (const Added& added, size_t numWindows)
    {
        std::vector<double> levels;

        for (size_t window = 0; window < numWindows; ++window)
        {
            const auto start = (size_t) std::llround ((double) window * envelopeWindowSeconds * added.sampleRate);
            const auto end = std::min (added.samples.size(), (size_t) std::llround ((double) (window + 1) * envelopeWindowSeconds * added.sampleRate));
            auto sum = 0.0;

            for (auto i = start; i < end; ++i)
                sum += (double) added.samples[i] * added.samples[i];

            levels.push_back (std::sqrt (sum / (double) std::max<size_t> (1, end - start)));
        }

        return levels;
    }

    inline double correlation (const std::vector<double>& a, const std::vector<double>& b)
    {
        const auto n = (double) a.size();
        const auto meanA = std::accumulate (a.begin(), a.end(), 0.0) / n;
        const auto meanB = std::accumulate (b.begin(), b.end(), 0.0) / n;
        auto ab = 0.0, aa = 0.0, bb = 0.0;

        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += (a[i] - meanA) * (b[i] - meanB);
            aa += (a[i] - meanA) * (a[i] - meanA);
            bb += (b[i] - meanB) * (b[i] - meanB);
        }

        return ab / std::sqrt (aa * bb);
    }

    /** Level, centre and envelope of one rattle against a reference's. */
    inline void expectSameRattle (const Added& rattle, const Added& reference)
    {
        EXPECT_NEAR (rmsDecibels (rattle), rmsDecibels (reference), largestLevelDifferenceDb);
        EXPECT_NEAR (spectralCentroid (rattle) / spectralCentroid (reference), 1.0, largestCentroidDifference);

        const auto numWindows = (size_t) ((double) reference.samples.size() / reference.sampleRate / envelopeWindowSeconds);
        EXPECT_GE (correlation (envelope (rattle, numWindows), envelope (reference, numWindows)), smallestEnvelopeCorrelation);
    }
}
