/*
 * Hands the spectral multiply-accumulate to the kernel table of an instruction set, and runs the
 * direct FIR filter for the first taps. The multiply-accumulate functions keep no state and look
 * their kernel up on each call, while DirectHead copies its kernels at construction. Its samples
 * lie in one straight buffer, history first, so the kernels read plain consecutive floats and
 * never handle a wrap.
 */
#include "ConvolutionKernels.h"
#include "../KernelTable.h"

namespace convolution
{
    // The whole spectrum is the range from 0, which meets the rule that a range begins on a
    // multiple of groupSize.
    void multiplyAccumulate (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                             const float* start, float* result, size_t numFloats) noexcept
    {
        multiplyAccumulateRange (x, h, firstPartition, count, start, result, 0, numFloats);
    }

    void multiplyAccumulateRange (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                  const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
    {
        kernels::getBestTable().convolution.multiplyAccumulate (x, h.get (firstPartition), h.getStride(), count,
                                                                start, result, beginFloat, endFloat);
    }

    void multiplyAccumulateRangeWith (kernels::InstructionSet set, const float* const* x, const PartitionSpectra& h,
                                      size_t firstPartition, size_t count, const float* start, float* result,
                                      size_t beginFloat, size_t endFloat) noexcept
    {
        kernels::getTable (set).convolution.multiplyAccumulate (x, h.get (firstPartition), h.getStride(), count,
                                                                start, result, beginFloat, endFloat);
    }

    //==============================================================================
    DirectHead::DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk, kernels::InstructionSet set)
        : numTaps (roundUp (numTapsToUse, tapMultiple)),
          historyLength (numTaps - 1),
          capacity (historyLength + 8 * roundUp (maxChunk, groupSize)),
          reversedTaps (numTaps),
          samples (capacity + numTaps + groupSize),
          writePos (historyLength),
          functions (kernels::getTable (set).convolution)
    {
        // Taps are stored reversed so that each output is a forward dot product.
        for (size_t i = 0; i < std::min (numTapsToUse, hLen); ++i)
            reversedTaps.get()[numTaps - 1 - i] = h[i];
    }

    DirectHead::DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk)
        : DirectHead (h, hLen, numTapsToUse, maxChunk, kernels::getBestInstructionSet())
    {
    }

    // Calls must follow the order of the signal, since each one leaves the last historyLength
    // samples before writePos for the next.
    void DirectHead::process (const float* input, float* output, size_t n) noexcept
    {
        // With 64 taps and chunks of 64, capacity is 63 + 512 = 575, so eight full chunks fit
        // before the history moves back to the front.
        if (writePos + n > capacity)
        {
            // memmove, because source and destination overlap when writePos is below twice
            // historyLength, as small chunks allow.
            std::memmove (samples.get(), samples.get() + writePos - historyLength, historyLength * sizeof (float));
            writePos = historyLength;
        }

        std::copy (input, input + n, samples.get() + writePos);

        // Taken before writePos advances: output[0] needs the historyLength samples before the new
        // input, and its last tap, h[0], meets input[0].
        const auto* window = samples.get() + writePos - historyLength;
        writePos += n;
        // For n = 21, two groups give 16 outputs and the loop below the last five.
        const auto numWholeGroups = n / groupSize;
        functions.filterGroups (reversedTaps.get(), numTaps, window, output, numWholeGroups);
        auto g = numWholeGroups * groupSize;

        // Fewer outputs than a group: one dot product each, rather than a whole group's
        // work for a few of its outputs.
        for (; g < n; ++g)
            output[g] = functions.dotProduct (reversedTaps.get(), numTaps, window + g);
    }
}
