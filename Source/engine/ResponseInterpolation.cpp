#include "ResponseInterpolation.h"
#include "FftPlan.h"

#include <algorithm>

namespace chain
{
    std::vector<float> interpolateResponse (const float* response, size_t length, int factor)
    {
        if (response == nullptr)
            return {};

        if (factor <= 1 || length == 0)
            return std::vector<float> (response, response + length);

        // At least as many zeros as samples after the response: the transform is
        // periodic, and the padding keeps the interpolated start from ringing into the
        // end and the end into the start.
        size_t size = 2;

        while (size < 2 * length)
            size *= 2;

        const auto upFactor = (size_t) factor;
        const auto upSize = size * upFactor;

        convolution::RealFft fft (size), upFft (upSize);
        convolution::AlignedFloats time (size), spectrum (fft.getNumSpectrumFloats());
        convolution::AlignedFloats upTime (upSize), upSpectrum (upFft.getNumSpectrumFloats());

        std::copy (response, response + length, time.get());
        fft.forward (time.get(), spectrum.get());

        // The original bins, then zeros: nothing of the images the higher rate would
        // otherwise hold above the original Nyquist frequency.
        std::copy (spectrum.get(), spectrum.get() + fft.getNumSpectrumFloats(), upSpectrum.get());

        // The Nyquist bin stands for one frequency at the original rate but for a
        // pair of them (above and below) at the higher one: it splits in two.
        upSpectrum.get()[size] *= 0.5f;
        upSpectrum.get()[size + 1] = 0.0f;

        upFft.inverse (upSpectrum.get(), upTime.get());

        // FFTW's transforms are unnormalised: one 1 / size for the round trip, one
        // 1 / factor for the level.
        const auto scale = 1.0f / ((float) size * (float) upFactor);
        std::vector<float> interpolated (length * upFactor);

        for (size_t i = 0; i < interpolated.size(); ++i)
            interpolated[i] = upTime.get()[i] * scale;

        return interpolated;
    }
}
