/*
 * Tests how a response and a signal are brought up to high sample rates: which factor a rate gets,
 * whether the interpolated response keeps its samples and its band, and whether the streaming
 * upsampler is accurate. The response test compares spectrum peaks on either side of the original
 * Nyquist frequency, using the two helpers to decode the response and transform it. The upsampler
 * tests measure against a computed tone, then compare process() with push() and sampleAt(). An
 * upsampler must be prepared with its factor first, and a new input is pushed only when the phase
 * is back at 0.
 */
#include "plugin/EmbeddedImpulseResponse.h"
#include "engine/FftPlan.h"
#include "engine/ResponseInterpolation.h"
#include "engine/ResponseRate.h"
#include "engine/Upsampler.h"
#include "support/SupportedInstructionSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
    juce::AudioBuffer<float> embeddedResponse()
    {
        // A fatal ASSERT cannot be used in a function that returns a value, so an empty response
        // is reported here and the caller carries on.
        auto response = chain::EmbeddedImpulseResponse::decode();
        EXPECT_GT (response.samples.getNumSamples(), 0);
        // A member of a local is not moved implicitly; without the move the buffer would be
        // copied.
        return std::move (response.samples);
    }

    /** Magnitudes of a signal's spectrum, zero-padded to a power of two. */
    std::vector<double> magnitudeSpectrum (const std::vector<float>& signal)
    {
        // Ends as the smallest power of two that is at least twice the signal's length: 3 samples
        // give 8. An empty signal still gets a valid size of 2.
        size_t size = 2;

        while (size < 2 * signal.size())
            size *= 2;

        convolution::RealFft fft (size);
        convolution::AlignedFloats time (size), spectrum (fft.getNumSpectrumFloats());
        std::copy (signal.begin(), signal.end(), time.get());
        fft.forward (time.get(), spectrum.get());

        // The bins run from 0 to Nyquist inclusive, each a real and imaginary pair side by side in
        // the spectrum.
        std::vector<double> magnitudes (size / 2 + 1);

        for (size_t bin = 0; bin < magnitudes.size(); ++bin)
            magnitudes[bin] = std::abs (std::complex<double> (spectrum.get()[2 * bin], spectrum.get()[2 * bin + 1]));

        return magnitudes;
    }
}

TEST (ResponseRate, BelowHighRatesTheResponseRunsAsItIsAndAboveByThePowerOfTwoThatBringsTheRateDown)
{
    // The pairs sit on both sides of each threshold, such as 176399 and 176400. The factor stops
    // growing at 16, NaN falls back to 1 and infinity takes the largest.
    const std::pair<double, int> cases[] = {
        { 0.0, 1 }, { 8000.0, 1 }, { 44100.0, 1 }, { 48000.0, 1 }, { 64000.0, 1 }, { 88199.0, 1 },
        { 88200.0, 2 }, { 96000.0, 2 }, { 176399.0, 2 }, { 176400.0, 4 }, { 192000.0, 4 },
        { 352800.0, 8 }, { 384000.0, 8 }, { 705600.0, 16 }, { 768000.0, 16 }, { 1.0e6, 16 },
        { std::nan (""), 1 }, { HUGE_VAL, 16 }
    };

    for (const auto& [rate, factor] : cases)
    {
        EXPECT_EQ (chain::ResponseRate::interpolationFactorFor (rate), factor) << rate << " Hz";

        // NaN fails every comparison and infinity stays infinite after the division, so neither
        // could meet the bound. For the others, 176399 / 2 = 88199.5 is the tightest kind of case.
        if (std::isfinite (rate) && rate <= 1.0e6)
        {
            EXPECT_LT (rate / factor, chain::ResponseRate::lowestInterpolatedRate) << rate << " Hz";
        }
    }
}

TEST (ResponseRate, TheInterpolatedResponseKeepsItsSamplesAndHasNoImages)
{
    const auto response = embeddedResponse();
    const auto length = (size_t) response.getNumSamples();
    const auto* samples = response.getReadPointer (0);

    for (auto factor : { 2, 4, 16 })
    {
        const auto interpolated = chain::interpolateResponse (samples, length, factor);
        ASSERT_EQ (interpolated.size(), length * (size_t) factor);

        // Every factor-th sample is the response's, scaled for the level.
        auto largestError = 0.0f;

        // With factor 4, interpolated[4 * i] holds a quarter of samples[i]: a convolution then
        // sums four times as many products and keeps its level.
        for (size_t i = 0; i < length; ++i)
            largestError = std::max (largestError, std::abs (interpolated[i * (size_t) factor] * (float) factor - samples[i]));

        EXPECT_LT (largestError, 1.0e-5f) << "factor " << factor;

        // Above the original Nyquist frequency nothing louder than 100 dB under the
        // response's strongest frequency.
        const auto spectrum = magnitudeSpectrum (interpolated);
        // The last bin is the new Nyquist frequency, so a factor-th of its index is the old one:
        // 1025 bins and factor 4 give bin 256.
        const auto originalNyquist = (size_t) ((double) (spectrum.size() - 1) / factor);
        // One percent is left out for the filter's slope, so bin 256 moves the start to 258.
        const auto stopBandStart = originalNyquist + originalNyquist / 100;
        const auto passBandPeak = *std::max_element (spectrum.begin(), spectrum.begin() + (std::ptrdiff_t) originalNyquist);
        const auto stopBandPeak = *std::max_element (spectrum.begin() + (std::ptrdiff_t) stopBandStart, spectrum.end());

        EXPECT_LT (20.0 * std::log10 (stopBandPeak / passBandPeak), -100.0) << "factor " << factor;
    }
}

TEST (ResponseRate, AFactorOfOneOrAnEmptyResponseIsLeftAsItIs)
{
    const float samples[] = { 0.5f, -0.25f, 0.125f };

    EXPECT_EQ (chain::interpolateResponse (samples, 3, 1), std::vector<float> (samples, samples + 3));
    EXPECT_TRUE (chain::interpolateResponse (samples, 0, 4).empty());
    // A null pointer counts as an empty response even when the length says otherwise.
    EXPECT_TRUE (chain::interpolateResponse (nullptr, 3, 4).empty());
}

TEST (ResponseRate, TheUpsamplerHoldsTheSignalAndLeavesNoImages)
{
    // A tone at 0.3 of the lower rate, brought up by 2 and by 4, against the same tone
    // made at the higher rate: equal once the upsampler's delay is taken into account.
    for (auto factor : { 2, 4 })
    {
        chain::Upsampler upsampler;
        upsampler.prepare (factor);

        constexpr double frequency = 0.3;   // cycles per sample of the lower rate
        constexpr int numInput = 2048;
        // The centre of a symmetric filter with tapsPerPhase * factor taps. With 32 taps per phase
        // and factor 2 that is 31.5 higher-rate samples, or 15.75 = 16 - 0.25 lower-rate ones.
        const auto delay = chain::Upsampler::tapsPerPhase / 2 - 0.5 / factor;   // lower-rate samples
        auto largestError = 0.0;

        for (int n = 0; n < numInput; ++n)
        {
            upsampler.push ((float) std::sin (juce::MathConstants<double>::twoPi * frequency * n));

            for (int phase = 0; phase < factor; ++phase)
            {
                const auto t = n + (double) phase / factor - delay;
                const auto expected = std::sin (juce::MathConstants<double>::twoPi * frequency * t);

                // Until the history is full of the tone, the output still contains the silence
                // before it, which the expected sine does not have.
                if (n > chain::Upsampler::tapsPerPhase)
                    largestError = std::max (largestError, std::abs (upsampler.sampleAt (phase) - expected));
            }
        }

        EXPECT_LT (20.0 * std::log10 (largestError), -60.0) << "factor " << factor;
    }
}

TEST (ResponseRate, ARunOfTheUpsamplerGivesTheBitsOfOneSampleAtATime)
{
    // Runs of every length class: shorter than a factor, starting mid-way between pushes,
    // and longer than one stretch of pushes, with every instruction set's kernel this
    // processor runs, against push() and sampleAt() one sample at a time. Signed zeros
    // and tiny values are among the inputs, so that any change in the order of the sums
    // shows.
    for (auto set : supportedInstructionSets())
    {
        for (auto factor : { 2, 4, 16 })
        {
            chain::Upsampler reference, runs;
            reference.prepare (factor);
            runs.prepare (factor);

            runs.setInstructionSet (set);

            // Seeding with the factor gives every instruction set the same inputs.
            juce::Random random (factor);
            std::vector<float> pushed;
            // Both phases carry over from run to run, so most runs start wherever the previous one
            // stopped.
            int phase = 0, referencePhase = 0, numMismatches = 0;

            for (auto runLength : { 1, 3, 7, 64, 1, 2, 1500, 5, 700, 33 })
            {
                std::vector<float> expected;
                pushed.clear();

                for (int i = 0; i < runLength; ++i)
                {
                    // A run may need no input at all: with factor 16, the run of 3 after the run
                    // of 1 covers phases 1 to 3 and pushes nothing.
                    if (referencePhase == 0)
                    {
                        const auto kind = random.nextInt (8);
                        const auto sample = kind == 0 ? -0.0f : kind == 1 ? 1.0e-30f * random.nextFloat()
                                                                          : random.nextFloat() * 2.0f - 1.0f;
                        pushed.push_back (sample);
                        reference.push (sample);
                    }

                    expected.push_back (reference.sampleAt (referencePhase));
                    referencePhase = (referencePhase + 1) % factor;
                }

                std::vector<float> output ((size_t) runLength);
                // process() advances the phase it is given, which must end where the reference's
                // does.
                runs.process (pushed.data(), phase, output.data(), runLength);
                EXPECT_EQ (phase, referencePhase);

                // Compared as bytes, since == would take -0.0 and 0.0 for equal.
                for (size_t i = 0; i < output.size(); ++i)
                    if (std::memcmp (&output[i], &expected[i], sizeof (float)) != 0)
                        ++numMismatches;
            }

            EXPECT_EQ (numMismatches, 0) << "factor " << factor << ", " << kernels::getName (set);
        }
    }
}
