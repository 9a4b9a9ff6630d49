/*
 * Scalar kernels for two ways of convolving: multiplying spectra of interleaved complex bins and
 * adding up the products, and running a direct FIR for groups of outputs or for a single one. They
 * work on whole groups of groupSize floats or whole fours of taps, and the FIR kernels keep four
 * partial sums that are joined in pairs at the end. getPortableKernels returns them as a table of
 * functions.
 */
#include "ConvolutionKernels.h"

// The plain kernels: the reference the others match, and what runs where no other does.
namespace convolution
{
    namespace
    {
        // An interleaved product x * h is computed as x * (hr, hr) + swapped (x) * (-hi, hi),
        // the same operations in every instruction set's kernel (taking away a product is
        // adding its negation, to the bit).
        void multiplyAccumulatePortable (const float* const* x, const float* h, size_t hStride, size_t count,
                                         const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
        {
            // The range is taken in whole groups, so endFloat - beginFloat must be a multiple of
            // groupSize, or the last group writes past endFloat.
            for (size_t g = beginFloat; g < endFloat; g += groupSize)
            {
                float acc[groupSize];

                for (size_t l = 0; l < groupSize; ++l)
                    acc[l] = start != nullptr ? start[g + l] : 0.0f;

                for (size_t k = 0; k < count; ++k)
                {
                    const auto* xs = x[k] + g;
                    const auto* bins = h + k * hStride + g;

                    for (size_t l = 0; l < groupSize; l += 2)
                    {
                        const auto hr = bins[l], hi = bins[l + 1];
                        // With x = 1 + 2i and h = 3 + 4i the pair gains 1 * 3 + 2 * -4 = -5 and 2
                        // * 3 + 1 * 4 = 10.
                        acc[l]     += xs[l] * hr     + xs[l + 1] * -hi;
                        acc[l + 1] += xs[l + 1] * hr + xs[l] * hi;
                    }
                }

                for (size_t l = 0; l < groupSize; ++l)
                    result[g + l] = acc[l];
            }
        }

        void filterGroupPortable (const float* taps, size_t numTaps, const float* x, float* result) noexcept
        {
            float a[4][groupSize] = {};

            // Output l is the sum of taps[i] * x[i + l]: numTaps must be a multiple of four, and x
            // must hold numTaps + groupSize - 1 samples.
            for (size_t j = 0; j < numTaps; j += 4)
                for (size_t t = 0; t < 4; ++t)
                    for (size_t l = 0; l < groupSize; ++l)
                        a[t][l] += taps[j + t] * x[j + t + l];

            for (size_t l = 0; l < groupSize; ++l)
                result[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
        }

        void filterGroupsPortable (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept
        {
            for (size_t g = 0; g < numGroups; ++g)
                filterGroupPortable (taps, numTaps, x + g * groupSize, result + g * groupSize);
        }

        float dotProductPortable (const float* taps, size_t numTaps, const float* x) noexcept
        {
            float a[4] = {};

            for (size_t j = 0; j < numTaps; j += 4)
                for (size_t t = 0; t < 4; ++t)
                    a[t] += taps[j + t] * x[j + t];

            return (a[0] + a[1]) + (a[2] + a[3]);
        }
    }

    Kernels getPortableKernels() noexcept
    {
        return { multiplyAccumulatePortable, filterGroupsPortable, dotProductPortable };
    }
}
