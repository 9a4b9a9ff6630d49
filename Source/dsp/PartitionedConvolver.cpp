#include "PartitionedConvolver.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace
{
    // The FFTW planner keeps global state; executing plans is thread-safe, creating
    // and destroying them is not, and hosts build many instances in parallel.
    std::mutex& getFftwPlannerMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // The vector kernels below work on groups of this many floats so that the
    // compiler can vectorise them with fixed-length loops at any optimisation level.
    constexpr size_t groupSize = 8;

    // Spectrum arrays are padded to this many floats so that every slot keeps the
    // alignment of the buffers FFTW planned with.
    constexpr size_t spectrumPadding = 16;

    constexpr size_t roundUp (size_t value, size_t multiple) noexcept
    {
        return (value + multiple - 1) / multiple * multiple;
    }

    constexpr bool isPowerOfTwo (size_t value) noexcept
    {
        return value != 0 && (value & (value - 1)) == 0;
    }

    size_t trimmedLength (const float* ir, size_t irLen) noexcept
    {
        constexpr double silenceThreshold = 0.000001;

        while (irLen > 0 && std::abs ((double) ir[irLen - 1]) < silenceThreshold)
            --irLen;

        return irLen;
    }

    //==============================================================================
    struct FftwFree
    {
        void operator() (float* p) const noexcept    { fftwf_free (p); }
    };

    /** A zeroed float array with the alignment FFTW's SIMD code wants. */
    class AlignedFloats
    {
    public:
        AlignedFloats() = default;

        explicit AlignedFloats (size_t numFloats)
            : data (static_cast<float*> (fftwf_malloc (std::max<size_t> (numFloats, 1) * sizeof (float)))),
              size (numFloats)
        {
            if (data == nullptr)
                throw std::bad_alloc();

            std::fill (data.get(), data.get() + size, 0.0f);
        }

        float* get() const noexcept        { return data.get(); }
        size_t getSize() const noexcept    { return size; }

        void clear() noexcept              { std::fill (data.get(), data.get() + size, 0.0f); }

    private:
        std::unique_ptr<float, FftwFree> data;
        size_t size = 0;
    };

    //==============================================================================
    /** Points at one half-spectrum stored as separate real and imaginary arrays. */
    struct SpectrumRef
    {
        float* re = nullptr;
        float* im = nullptr;
    };

    /** A contiguous set of equally sized spectra, each padded for alignment. */
    class SpectrumArray
    {
    public:
        SpectrumArray() = default;

        SpectrumArray (size_t numSpectraToHold, size_t numBins)
            : stride (roundUp (numBins, spectrumPadding)),
              numSpectra (numSpectraToHold),
              storage (2 * stride * numSpectraToHold)
        {
        }

        SpectrumRef operator[] (size_t index) const noexcept
        {
            auto* base = storage.get() + 2 * stride * index;
            return { base, base + stride };
        }

        size_t getNumSpectra() const noexcept    { return numSpectra; }
        size_t getStride() const noexcept        { return stride; }

        void clear() noexcept                    { storage.clear(); }

    private:
        size_t stride = 0, numSpectra = 0;
        AlignedFloats storage;
    };

    //==============================================================================
    /** Real-to-complex and complex-to-real transforms of one size, usable on any
        buffers that share the alignment of AlignedFloats and SpectrumArray slots.
    */
    class RealFft
    {
    public:
        RealFft() = default;

        explicit RealFft (size_t fftSize)
            : size (fftSize)
        {
            AlignedFloats time (size);
            SpectrumArray spectrum (1, getNumBins());
            auto bins = spectrum[0];

            fftwf_iodim dim { static_cast<int> (size), 1, 1 };

            const std::lock_guard<std::mutex> lock (getFftwPlannerMutex());
            forwardPlan = fftwf_plan_guru_split_dft_r2c (1, &dim, 0, nullptr, time.get(), bins.re, bins.im, FFTW_ESTIMATE);
            inversePlan = fftwf_plan_guru_split_dft_c2r (1, &dim, 0, nullptr, bins.re, bins.im, time.get(), FFTW_ESTIMATE);
        }

        ~RealFft()
        {
            destroyPlans();
        }

        RealFft (RealFft&& other) noexcept
            : size (other.size),
              forwardPlan (std::exchange (other.forwardPlan, nullptr)),
              inversePlan (std::exchange (other.inversePlan, nullptr))
        {
        }

        RealFft& operator= (RealFft&& other) noexcept
        {
            if (this != &other)
            {
                destroyPlans();
                size = other.size;
                forwardPlan = std::exchange (other.forwardPlan, nullptr);
                inversePlan = std::exchange (other.inversePlan, nullptr);
            }

            return *this;
        }

        bool isValid() const noexcept           { return forwardPlan != nullptr && inversePlan != nullptr; }
        size_t getNumBins() const noexcept      { return size / 2 + 1; }

        void forward (const float* time, SpectrumRef spectrum) const noexcept
        {
            // FFTW's new-array execute takes a non-const input but leaves r2c input intact.
            fftwf_execute_split_dft_r2c (forwardPlan, const_cast<float*> (time), spectrum.re, spectrum.im);
        }

        /** Unnormalised inverse; destroys the spectrum it reads. */
        void inverse (SpectrumRef spectrum, float* time) const noexcept
        {
            fftwf_execute_split_dft_c2r (inversePlan, spectrum.re, spectrum.im, time);
        }

    private:
        void destroyPlans() noexcept
        {
            if (forwardPlan == nullptr && inversePlan == nullptr)
                return;

            const std::lock_guard<std::mutex> lock (getFftwPlannerMutex());

            if (forwardPlan != nullptr)
                fftwf_destroy_plan (forwardPlan);

            if (inversePlan != nullptr)
                fftwf_destroy_plan (inversePlan);

            forwardPlan = inversePlan = nullptr;
        }

        size_t size = 0;
        fftwf_plan forwardPlan = nullptr, inversePlan = nullptr;
    };

    //==============================================================================
    /** result = start + sum of x[k] * h[k] over count pairs, bin by bin.

        Works on whole groups of bins; the padding of SpectrumArray slots makes the
        extra bins safe to touch. start may be null for zero.
    */
    void sumOfProducts (const SpectrumRef* x, const SpectrumRef* h, size_t count,
                        const SpectrumRef* start, SpectrumRef result, size_t numBins) noexcept
    {
        const auto numGroups = roundUp (numBins, groupSize) / groupSize;

        for (size_t g = 0; g < numGroups; ++g)
        {
            const auto offset = g * groupSize;
            float re[groupSize], im[groupSize];

            for (size_t l = 0; l < groupSize; ++l)
            {
                re[l] = start != nullptr ? start->re[offset + l] : 0.0f;
                im[l] = start != nullptr ? start->im[offset + l] : 0.0f;
            }

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xr = x[k].re + offset;
                const auto* xi = x[k].im + offset;
                const auto* hr = h[k].re + offset;
                const auto* hi = h[k].im + offset;

                for (size_t l = 0; l < groupSize; ++l)
                {
                    re[l] += xr[l] * hr[l] - xi[l] * hi[l];
                    im[l] += xr[l] * hi[l] + xi[l] * hr[l];
                }
            }

            for (size_t l = 0; l < groupSize; ++l)
            {
                result.re[offset + l] = re[l];
                result.im[offset + l] = im[l];
            }
        }
    }

    /** Splits h into numPartitions pieces of partitionSize samples (zero-padded at the
        end) and stores the spectrum of each, padded to twice its length and scaled for
        FFTW's unnormalised inverse.
    */
    SpectrumArray makePartitionSpectra (const RealFft& fft, const float* h, size_t hLen,
                                        size_t partitionSize, size_t numPartitions)
    {
        SpectrumArray spectra (numPartitions, fft.getNumBins());
        AlignedFloats segment (2 * partitionSize);
        const auto scale = 1.0f / static_cast<float> (2 * partitionSize);

        for (size_t p = 0; p < numPartitions; ++p)
        {
            segment.clear();
            const auto begin = p * partitionSize;
            const auto count = begin < hLen ? std::min (partitionSize, hLen - begin) : 0;

            for (size_t i = 0; i < count; ++i)
                segment.get()[i] = h[begin + i] * scale;

            fft.forward (segment.get(), spectra[p]);
        }

        return spectra;
    }

    //==============================================================================
    /** Direct convolution with the first taps of the response, so that the start of
        every call's output needs no block to be complete.
    */
    class DirectHead
    {
    public:
        static constexpr size_t tapMultiple = 4;

        DirectHead() = default;

        DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk)
            : numTaps (roundUp (numTapsToUse, tapMultiple)),
              historyLength (numTaps - 1),
              capacity (historyLength + 8 * roundUp (maxChunk, groupSize)),
              reversedTaps (numTaps),
              samples (capacity + numTaps + groupSize),
              writePos (historyLength)
        {
            // Taps are stored reversed so that each output is a forward dot product.
            for (size_t i = 0; i < std::min (numTapsToUse, hLen); ++i)
                reversedTaps.get()[numTaps - 1 - i] = h[i];
        }

        /** Takes n input samples and writes the head's output for them. */
        void process (const float* input, float* output, size_t n) noexcept
        {
            if (writePos + n > capacity)
            {
                std::memmove (samples.get(), samples.get() + writePos - historyLength, historyLength * sizeof (float));
                writePos = historyLength;
            }

            std::copy (input, input + n, samples.get() + writePos);

            const auto* window = samples.get() + writePos - historyLength;
            writePos += n;

            const auto numGroups = roundUp (n, groupSize) / groupSize;

            for (size_t g = 0; g < numGroups; ++g)
            {
                float sum[groupSize];
                filterGroup (reversedTaps.get(), numTaps, window + g * groupSize, sum);

                const auto count = std::min (groupSize, n - g * groupSize);
                std::copy (sum, sum + count, output + g * groupSize);
            }
        }

    private:
        // Four partial sums per output break the add-latency chain along the taps.
        static void filterGroup (const float* taps, size_t numTapsInMultiplesOf4,
                                 const float* x, float* result) noexcept
        {
            float a0[groupSize] = {}, a1[groupSize] = {}, a2[groupSize] = {}, a3[groupSize] = {};

            for (size_t j = 0; j < numTapsInMultiplesOf4; j += 4)
            {
                const auto t0 = taps[j], t1 = taps[j + 1], t2 = taps[j + 2], t3 = taps[j + 3];

                for (size_t l = 0; l < groupSize; ++l)
                {
                    a0[l] += t0 * x[j + l];
                    a1[l] += t1 * x[j + 1 + l];
                    a2[l] += t2 * x[j + 2 + l];
                    a3[l] += t3 * x[j + 3 + l];
                }
            }

            for (size_t l = 0; l < groupSize; ++l)
                result[l] = (a0[l] + a1[l]) + (a2[l] + a3[l]);
        }

        size_t numTaps = 0, historyLength = 0, capacity = 0;
        AlignedFloats reversedTaps, samples;
        size_t writePos = 0;
    };

    //==============================================================================
    /** Sums the stages' output blocks until the samples they belong to are played. */
    class OutputAccumulator
    {
    public:
        OutputAccumulator() = default;

        explicit OutputAccumulator (size_t maxLookAhead)
            : size (std::max<size_t> (roundUpToPowerOfTwo (maxLookAhead), 1)),
              mask (size - 1),
              buffer (size)
        {
        }

        /** Adds n samples that belong delay samples after the next one to be read. */
        void add (const float* source, size_t n, size_t delay) noexcept
        {
            auto pos = (readPos + delay) & mask;
            const auto firstPart = std::min (n, size - pos);

            for (size_t i = 0; i < firstPart; ++i)
                buffer.get()[pos + i] += source[i];

            for (size_t i = firstPart; i < n; ++i)
                buffer.get()[i - firstPart] += source[i];
        }

        /** Adds the next n samples to output and frees their slots; n must not cross
            the end of the buffer, which holds as long as reads stay aligned to a power
            of two no larger than the buffer.
        */
        void readAndClear (float* output, size_t n) noexcept
        {
            auto* slots = buffer.get() + readPos;

            for (size_t i = 0; i < n; ++i)
            {
                output[i] += slots[i];
                slots[i] = 0.0f;
            }

            readPos = (readPos + n) & mask;
        }

        size_t getSize() const noexcept    { return size; }

    private:
        static size_t roundUpToPowerOfTwo (size_t value) noexcept
        {
            size_t result = 1;

            while (result < value)
                result <<= 1;

            return result;
        }

        size_t size = 0, mask = 0;
        AlignedFloats buffer;
        size_t readPos = 0;
    };

    //==============================================================================
    /** Uniformly partitioned overlap-save convolution of one section of the response.

        The section starts offset samples into the response; offset is at least the
        block size, so a block's contribution is never due before the block is complete.
    */
    class UniformStage
    {
    public:
        UniformStage (const float* h, size_t hLen, size_t blockSizeToUse, size_t sectionOffset, size_t numPartitionsToUse)
            : blockSize (blockSizeToUse),
              offset (sectionOffset),
              numPartitions (numPartitionsToUse),
              fft (2 * blockSize)
        {
            if (! fft.isValid())
                return;

            const auto sectionLength = offset < hLen ? hLen - offset : 0;
            partitionSpectra = makePartitionSpectra (fft, h + std::min (offset, hLen), sectionLength, blockSize, numPartitions);
            inputSpectra = SpectrumArray (numPartitions, fft.getNumBins());
            sum = SpectrumArray (1, fft.getNumBins());
            inputWindow = AlignedFloats (2 * blockSize);
            outputWindow = AlignedFloats (2 * blockSize);

            inputRefs.resize (numPartitions);
            partitionRefs.resize (numPartitions);

            for (size_t p = 0; p < numPartitions; ++p)
                partitionRefs[p] = partitionSpectra[p];
        }

        bool isValid() const noexcept           { return fft.isValid(); }
        size_t getBlockSize() const noexcept    { return blockSize; }
        size_t getLookAhead() const noexcept    { return offset; }

        /** Appends input; never called with more samples than the current block lacks. */
        void write (const float* input, size_t n) noexcept
        {
            std::copy (input, input + n, inputWindow.get() + blockSize + fill);
            fill += n;
        }

        bool isBlockComplete() const noexcept    { return fill == blockSize; }

        /** Convolves the completed block and hands the resulting output block to the
            accumulator; it belongs offset - blockSize samples after the one about to be
            read.
        */
        void processBlock (OutputAccumulator& output) noexcept
        {
            newest = (newest + 1) % numPartitions;
            fft.forward (inputWindow.get(), inputSpectra[newest]);

            for (size_t p = 0; p < numPartitions; ++p)
                inputRefs[p] = inputSpectra[(newest + numPartitions - p) % numPartitions];

            sumOfProducts (inputRefs.data(), partitionRefs.data(), numPartitions, nullptr, sum[0], fft.getNumBins());
            fft.inverse (sum[0], outputWindow.get());

            // Overlap-save: only the second half of the circular result is free of wrap-around.
            output.add (outputWindow.get() + blockSize, blockSize, offset - blockSize);

            std::copy (inputWindow.get() + blockSize, inputWindow.get() + 2 * blockSize, inputWindow.get());
            fill = 0;
        }

    private:
        size_t blockSize, offset, numPartitions;
        RealFft fft;
        SpectrumArray partitionSpectra, inputSpectra, sum;
        AlignedFloats inputWindow, outputWindow;
        std::vector<SpectrumRef> inputRefs, partitionRefs;
        size_t fill = 0, newest = 0;
    };
}

//==============================================================================
/** A direct head followed by uniform stages whose block size grows along the response. */
class PartitionedConvolver::NonUniformEngine
{
public:
    // Chosen by benchmark with a response of about 9000 samples: a direct head of
    // 128 taps, then 128-sample partitions up to 1024 and 1024-sample ones after that.
    static constexpr size_t headLength = 128;
    static constexpr size_t growthFactor = 8;

    bool init (size_t maxBlockSize, const float* h, size_t hLen)
    {
        smallestBlock = std::min (headLength, maxBlockSize);
        head = DirectHead (h, hLen, smallestBlock, smallestBlock);

        size_t offset = smallestBlock, blockSize = smallestBlock, lookAhead = smallestBlock;

        while (offset < hLen)
        {
            const auto nextBlockSize = std::min (blockSize * growthFactor, maxBlockSize);

            // The next stage must start at least one of its blocks into the response and
            // is only worth it if at least one of its partitions lies wholly inside it.
            const auto nextOffset = std::max (offset, nextBlockSize);
            const bool grow = nextBlockSize > blockSize && hLen >= nextOffset + nextBlockSize;

            const auto end = grow ? nextOffset : hLen;
            const auto numPartitions = roundUp (end - offset, blockSize) / blockSize;

            if (numPartitions > 0)
            {
                stages.emplace_back (h, hLen, blockSize, offset, numPartitions);

                if (! stages.back().isValid())
                    return false;

                lookAhead = std::max (lookAhead, offset);
            }

            offset = end;
            blockSize = nextBlockSize;
        }

        output = OutputAccumulator (std::max (lookAhead, smallestBlock));
        return true;
    }

    void process (const float* input, float* out, size_t len) noexcept
    {
        while (len > 0)
        {
            // Chunks never cross a boundary of the smallest block, which is also one of
            // every larger block.
            const auto n = std::min (len, smallestBlock - phase);

            for (auto& stage : stages)
                stage.write (input, n);

            head.process (input, out, n);
            output.readAndClear (out, n);

            phase += n;

            if (phase == smallestBlock)
            {
                phase = 0;

                for (auto& stage : stages)
                    if (stage.isBlockComplete())
                        stage.processBlock (output);
            }

            input += n;
            out += n;
            len -= n;
        }
    }

private:
    size_t smallestBlock = 0, phase = 0;
    DirectHead head;
    std::vector<UniformStage> stages;
    OutputAccumulator output;
};

//==============================================================================
/** One partition size for the whole response, overlap-add, with the partly filled
    current block transformed again on every call.
*/
class PartitionedConvolver::UniformEngine
{
public:
    bool init (size_t partitionSize, const float* h, size_t hLen)
    {
        blockSize = partitionSize;
        numPartitions = roundUp (hLen, blockSize) / blockSize;

        if (numPartitions == 0)
            return true;

        fft = RealFft (2 * blockSize);

        if (! fft.isValid())
            return false;

        partitionSpectra = makePartitionSpectra (fft, h, hLen, blockSize, numPartitions);
        inputSpectra = SpectrumArray (numPartitions, fft.getNumBins());
        scratch = SpectrumArray (2, fft.getNumBins());
        inputBlock = AlignedFloats (2 * blockSize);
        result = AlignedFloats (2 * blockSize);
        overlap = AlignedFloats (blockSize);

        inputRefs.resize (numPartitions);
        partitionRefs.resize (numPartitions);

        for (size_t p = 0; p < numPartitions; ++p)
            partitionRefs[p] = partitionSpectra[p];

        return true;
    }

    void process (const float* input, float* out, size_t len) noexcept
    {
        if (numPartitions == 0)
        {
            std::fill (out, out + len, 0.0f);
            return;
        }

        const auto olderBlocks = scratch[0];
        const auto current = scratch[1];

        while (len > 0)
        {
            const auto n = std::min (len, blockSize - fill);
            std::copy (input, input + n, inputBlock.get() + fill);

            // The slot of the oldest block is free: the older blocks' sum no longer needs it.
            const auto slot = inputSpectra[(newest + 1) % numPartitions];
            fft.forward (inputBlock.get(), slot);
            sumOfProducts (&slot, &partitionRefs[0], 1, &olderBlocks, current, fft.getNumBins());
            fft.inverse (current, result.get());

            for (size_t i = 0; i < n; ++i)
                out[i] = result.get()[fill + i] + overlap.get()[fill + i];

            fill += n;

            if (fill == blockSize)
                finishBlock();

            input += n;
            out += n;
            len -= n;
        }
    }

private:
    void finishBlock() noexcept
    {
        std::copy (result.get() + blockSize, result.get() + 2 * blockSize, overlap.get());
        std::fill (inputBlock.get(), inputBlock.get() + blockSize, 0.0f);
        fill = 0;
        newest = (newest + 1) % numPartitions;

        // Everything the next block needs from the blocks already complete.
        for (size_t p = 1; p < numPartitions; ++p)
            inputRefs[p] = inputSpectra[(newest + 1 + numPartitions - p) % numPartitions];

        sumOfProducts (inputRefs.data() + 1, partitionRefs.data() + 1, numPartitions - 1,
                       nullptr, scratch[0], fft.getNumBins());
    }

    size_t blockSize = 0, numPartitions = 0;
    RealFft fft;
    SpectrumArray partitionSpectra, inputSpectra, scratch;
    AlignedFloats inputBlock, result, overlap;
    std::vector<SpectrumRef> inputRefs, partitionRefs;
    size_t fill = 0, newest = 0;
};

//==============================================================================
PartitionedConvolver::PartitionedConvolver (Layout layoutToUse)
    : layout (layoutToUse)
{
}

PartitionedConvolver::~PartitionedConvolver() = default;

PartitionedConvolver::PartitionedConvolver (PartitionedConvolver&&) noexcept = default;
PartitionedConvolver& PartitionedConvolver::operator= (PartitionedConvolver&&) noexcept = default;

bool PartitionedConvolver::init (size_t blockSize, const float* ir, size_t irLen)
{
    nonUniformEngine.reset();
    uniformEngine.reset();

    constexpr size_t minBlockSize = 16, maxBlockSize = 65536;

    if (! isPowerOfTwo (blockSize) || blockSize < minBlockSize || blockSize > maxBlockSize)
        return false;

    if (ir == nullptr && irLen > 0)
        return false;

    const auto hLen = ir != nullptr ? trimmedLength (ir, irLen) : 0;

    if (layout == Layout::uniform)
    {
        auto engine = std::make_unique<UniformEngine>();

        if (! engine->init (blockSize, ir, hLen))
            return false;

        uniformEngine = std::move (engine);
    }
    else
    {
        if (hLen == 0)
            return true;

        auto engine = std::make_unique<NonUniformEngine>();

        if (! engine->init (blockSize, ir, hLen))
            return false;

        nonUniformEngine = std::move (engine);
    }

    return true;
}

void PartitionedConvolver::process (const float* input, float* output, size_t len) noexcept
{
    if (nonUniformEngine != nullptr)
        nonUniformEngine->process (input, output, len);
    else if (uniformEngine != nullptr)
        uniformEngine->process (input, output, len);
    else
        std::fill (output, output + len, 0.0f);
}
