#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace convolution
{
    class NonUniformEngine;
}

/**
    Zero-latency FFT convolution of a mono signal with a fixed impulse response.

    The default layout splits the response non-uniformly into uniformly partitioned
    frequency-domain stages whose partitions grow along the response. Each stage
    runs when one of its input blocks is complete, so the cost per sample stays
    low whatever the host's block size. How the start of the response is applied
    depends on the host's block size, when it is known (prepareForHostBlockSize):
    a host whose calls bring whole power-of-two blocks of 64 samples or more gets
    that block as the first partition, transformed once in the call that brings
    it; otherwise the first 64 samples of the response are a direct FIR applied on
    every call. Either way there is no latency and any call size works.

    init() allocates everything; process() allocates nothing, takes no lock and
    does no I/O. One instance must not be used from two threads at once, but any
    number of instances can be created and initialised on different threads.
*/
class PartitionedConvolver
{
public:
    PartitionedConvolver();
    ~PartitionedConvolver();

    PartitionedConvolver (PartitionedConvolver&&) noexcept;
    PartitionedConvolver& operator= (PartitionedConvolver&&) noexcept;

    PartitionedConvolver (const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator= (const PartitionedConvolver&) = delete;

    /** Drops any previous response and state and prepares for a new response.

        blockSize is the largest partition to use (a larger host block announced
        through prepareForHostBlockSize is used as the first partition all the
        same); it must be a power of two from 16 to 65536. Trailing samples of the response whose magnitude is
        below 0.000001 are ignored. An empty or silent response is valid and
        makes the output silent.

        Returns false, and leaves a convolver that outputs silence, if blockSize
        is out of range, ir is null while irLen is not zero, or the FFT set-up
        fails.
    */
    bool init (size_t blockSize, const float* ir, size_t irLen);

    /** Lays the response out again for a host whose calls bring at most
        maxHostBlockSize samples (0: unknown), and clears the signal history.
        Allocates: call it off the audio thread, not during process(). The layout
        is kept for later init() calls. Calls smaller than announced stay correct,
        but each one that ends inside a first-partition block costs a transform.

        Returns false, and leaves a convolver that outputs silence, if the FFT
        set-up fails.
    */
    bool prepareForHostBlockSize (size_t maxHostBlockSize);

    /** Convolves len samples and returns their output in the same call.
        input and output may be the same buffer.
    */
    void process (const float* input, float* output, size_t len) noexcept;

private:
    bool build();

    std::vector<float> response;
    size_t largestPartition = 0, hostBlockSize = 0;
    std::unique_ptr<convolution::NonUniformEngine> nonUniformEngine;
};
