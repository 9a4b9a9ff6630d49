/*
 * Holds a trimmed copy of an impulse response and the engine that convolves with it. Both init and
 * prepareForHostBlockSize store their part of the settings and call build, which plans the layout
 * from all of them and makes a fresh engine, so they can come in either order. While there is no
 * engine, process writes silence.
 */
#include "PartitionedConvolver.h"

#include "ConvolutionEngines.h"

#include <cmath>

namespace
{
    size_t trimmedLength (const float* ir, size_t irLen) noexcept
    {
        constexpr double silenceThreshold = 0.000001;

        // Only the tail is cut: 0, 0.5, 0, 0 leaves length 2, and a silent response leaves 0.
        while (irLen > 0 && std::abs (static_cast<double> (ir[irLen - 1])) < silenceThreshold)
            --irLen;

        return irLen;
    }
}

//==============================================================================
PartitionedConvolver::PartitionedConvolver() = default;

PartitionedConvolver::~PartitionedConvolver() = default;

PartitionedConvolver::PartitionedConvolver (PartitionedConvolver&&) noexcept = default;
PartitionedConvolver& PartitionedConvolver::operator= (PartitionedConvolver&&) noexcept = default;

bool PartitionedConvolver::init (size_t blockSize, const float* ir, size_t irLen)
{
    // Clearing comes before the checks, so a rejected call leaves silence instead of the old
    // response.
    nonUniformEngine.reset();
    response.clear();
    largestPartition = 0;

    constexpr size_t minBlockSize = 16, maxBlockSize = 65536;

    if (! convolution::isPowerOfTwo (blockSize) || blockSize < minBlockSize || blockSize > maxBlockSize)
        return false;

    if (ir == nullptr && irLen > 0)
        return false;

    const auto hLen = ir != nullptr ? trimmedLength (ir, irLen) : 0;
    response.assign (ir, ir + hLen);
    largestPartition = blockSize;

    return build();
}

bool PartitionedConvolver::prepareForHostBlockSize (size_t maxHostBlockSize)
{
    hostBlockSize = maxHostBlockSize;
    // Without an accepted init there is nothing to build; the size waits for the next one.
    return largestPartition == 0 || build();
}

bool PartitionedConvolver::build()
{
    nonUniformEngine.reset();

    const auto* h = response.data();
    const auto hLen = response.size();

    if (hLen == 0)
        return true;

    auto engine = std::make_unique<convolution::NonUniformEngine>();

    // The engine becomes the member only after its set-up succeeds, so a failure leaves none.
    if (! engine->init (convolution::planLayout (hLen, largestPartition, hostBlockSize), h, hLen))
        return false;

    nonUniformEngine = std::move (engine);
    return true;
}

void PartitionedConvolver::process (const float* input, float* output, size_t len) noexcept
{
    if (nonUniformEngine != nullptr)
        nonUniformEngine->process (input, output, len);
    else
        std::fill (output, output + len, 0.0f);
}
