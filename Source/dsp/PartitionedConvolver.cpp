#include "PartitionedConvolver.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// SSE2 is part of every x86-64 target; other targets get the plain loops, which
// PARTITIONED_CONVOLVER_NO_SIMD also selects so that they can be tested here.
#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (PARTITIONED_CONVOLVER_NO_SIMD)
 #define PARTITIONED_CONVOLVER_SSE 1
 #include <emmintrin.h>
#else
 #define PARTITIONED_CONVOLVER_SSE 0
#endif

namespace
{
    // The FFTW planner keeps global state in the one libfftw3f of the whole process;
    // executing plans is thread-safe, creating and destroying them is not. Hosts build
    // instances in parallel, and other binaries in the same host (our other formats,
    // other plug-ins) plan too, so a lock of our own cannot cover them: FFTW's own
    // planner lock can, and is switched on once before our first plan.
    void makeFftwPlannerThreadSafe()
    {
        static const bool madeSafe = []
        {
            fftwf_make_planner_thread_safe();
            return true;
        }();

        (void) madeSafe;
    }

    // The kernels below work on groups of this many floats: two SSE registers.
    constexpr size_t groupSize = 8;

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

        while (irLen > 0 && std::abs (static_cast<double> (ir[irLen - 1])) < silenceThreshold)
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

            clear();
        }

        float* get() const noexcept    { return data.get(); }

        void clear() noexcept          { std::fill (data.get(), data.get() + size, 0.0f); }

    private:
        std::unique_ptr<float, FftwFree> data;
        size_t size = 0;
    };

    //==============================================================================
    /** Equally sized blocks of floats in one aligned allocation, each padded so that
        every block keeps the alignment FFTW planned with.
    */
    class BlockArray
    {
    public:
        BlockArray() = default;

        BlockArray (size_t numBlocks, size_t floatsPerBlock)
            : stride (roundUp (floatsPerBlock, blockPadding)),
              storage (stride * numBlocks)
        {
        }

        float* operator[] (size_t index) const noexcept    { return storage.get() + stride * index; }

    private:
        static constexpr size_t blockPadding = 16;

        size_t stride = 0;
        AlignedFloats storage;
    };

    //==============================================================================
    /** Real-to-complex and complex-to-real transforms of one size, with spectra as
        interleaved (re, im) pairs, usable on any BlockArray or AlignedFloats buffers.
    */
    class RealFft
    {
    public:
        RealFft() = default;

        explicit RealFft (size_t fftSize)
            : size (fftSize)
        {
            AlignedFloats time (size);
            AlignedFloats spectrum (getNumSpectrumFloats());
            auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.get());

            makeFftwPlannerThreadSafe();
            forwardPlan = fftwf_plan_dft_r2c_1d (static_cast<int> (size), time.get(), bins, FFTW_ESTIMATE);
            inversePlan = fftwf_plan_dft_c2r_1d (static_cast<int> (size), bins, time.get(), FFTW_ESTIMATE);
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

        bool isValid() const noexcept                   { return forwardPlan != nullptr && inversePlan != nullptr; }
        size_t getNumSpectrumFloats() const noexcept    { return 2 * (size / 2 + 1); }

        void forward (const float* time, float* spectrum) const noexcept
        {
            // FFTW's new-array execute takes a non-const input but leaves r2c input intact.
            fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
        }

        /** Unnormalised inverse; destroys the spectrum it reads. */
        void inverse (float* spectrum, float* time) const noexcept
        {
            fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spectrum), time);
        }

    private:
        void destroyPlans() noexcept
        {
            if (forwardPlan == nullptr && inversePlan == nullptr)
                return;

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
    /** The spectra of a response split into equal partitions, kept in the form the
        multiply-accumulate kernel wants.

        An interleaved product x * h is computed as x * (hr, hr) + swapped (x) * (-hi, hi),
        so each partition stores those two real arrays instead of h itself.
    */
    class PartitionSpectra
    {
    public:
        PartitionSpectra() = default;

        /** Splits h into numPartitions pieces of partitionSize samples (zero-padded at
            the end), each transformed at twice its length and scaled for FFTW's
            unnormalised inverse.
        */
        PartitionSpectra (const RealFft& fft, const float* h, size_t hLen, size_t partitionSize, size_t numPartitions)
            : numFloats (fft.getNumSpectrumFloats()),
              blocks (2 * numPartitions, numFloats)
        {
            AlignedFloats segment (2 * partitionSize);
            AlignedFloats spectrum (numFloats);
            const auto scale = 1.0f / static_cast<float> (2 * partitionSize);

            for (size_t p = 0; p < numPartitions; ++p)
            {
                segment.clear();
                const auto begin = p * partitionSize;
                const auto count = begin < hLen ? std::min (partitionSize, hLen - begin) : 0;

                for (size_t i = 0; i < count; ++i)
                    segment.get()[i] = h[begin + i] * scale;

                fft.forward (segment.get(), spectrum.get());

                auto* same = getSame (p);
                auto* swapped = getSwapped (p);

                for (size_t i = 0; i < numFloats; i += 2)
                {
                    const auto re = spectrum.get()[i], im = spectrum.get()[i + 1];
                    same[i] = re;
                    same[i + 1] = re;
                    swapped[i] = -im;
                    swapped[i + 1] = im;
                }
            }
        }

        float* getSame (size_t partition) const noexcept       { return blocks[2 * partition]; }
        float* getSwapped (size_t partition) const noexcept    { return blocks[2 * partition + 1]; }

    private:
        size_t numFloats = 0;
        BlockArray blocks;
    };

    /** result = start + sum of x[k] * h[firstPartition + k] over count spectra, where x
        are interleaved spectra and h is in PartitionSpectra form. start may be null for
        zero. Works on whole groups of four bins; BlockArray padding makes the extra bins
        safe to touch.
    */
    void multiplyAccumulate (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                             const float* start, float* result, size_t numFloats) noexcept
    {
        for (size_t g = 0; g < numFloats; g += groupSize)
        {
           #if PARTITIONED_CONVOLVER_SSE
            auto acc0 = start != nullptr ? _mm_load_ps (start + g) : _mm_setzero_ps();
            auto acc1 = start != nullptr ? _mm_load_ps (start + g + 4) : _mm_setzero_ps();

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* same = h.getSame (firstPartition + k) + g;
                const auto* swapped = h.getSwapped (firstPartition + k) + g;

                const auto x0 = _mm_load_ps (xs), x1 = _mm_load_ps (xs + 4);
                const auto s0 = _mm_shuffle_ps (x0, x0, _MM_SHUFFLE (2, 3, 0, 1));
                const auto s1 = _mm_shuffle_ps (x1, x1, _MM_SHUFFLE (2, 3, 0, 1));

                acc0 = _mm_add_ps (acc0, _mm_add_ps (_mm_mul_ps (x0, _mm_load_ps (same)),
                                                     _mm_mul_ps (s0, _mm_load_ps (swapped))));
                acc1 = _mm_add_ps (acc1, _mm_add_ps (_mm_mul_ps (x1, _mm_load_ps (same + 4)),
                                                     _mm_mul_ps (s1, _mm_load_ps (swapped + 4))));
            }

            _mm_store_ps (result + g, acc0);
            _mm_store_ps (result + g + 4, acc1);
           #else
            float acc[groupSize];

            for (size_t l = 0; l < groupSize; ++l)
                acc[l] = start != nullptr ? start[g + l] : 0.0f;

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* same = h.getSame (firstPartition + k) + g;
                const auto* swapped = h.getSwapped (firstPartition + k) + g;

                for (size_t l = 0; l < groupSize; ++l)
                    acc[l] += xs[l] * same[l] + xs[l ^ 1] * swapped[l];
            }

            std::copy (acc, acc + groupSize, result + g);
           #endif
        }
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

            for (size_t g = 0; g < n; g += groupSize)
            {
                float sum[groupSize];
                filterGroup (reversedTaps.get(), numTaps, window + g, sum);

                const auto count = std::min (groupSize, n - g);
                std::copy (sum, sum + count, output + g);
            }
        }

    private:
        /** Eight consecutive outputs; taps are taken four at a time into separate sums
            so that the additions do not wait on each other.
        */
        static void filterGroup (const float* taps, size_t numTapsInMultiplesOf4,
                                 const float* x, float* result) noexcept
        {
           #if PARTITIONED_CONVOLVER_SSE
            // Named accumulators: an array of them is not reliably kept in registers.
            auto a0 = _mm_setzero_ps(), b0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), b1 = _mm_setzero_ps();
            auto a2 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), a3 = _mm_setzero_ps(), b3 = _mm_setzero_ps();

            for (size_t j = 0; j < numTapsInMultiplesOf4; j += 4)
            {
                const auto* xj = x + j;
                const auto t0 = _mm_set1_ps (taps[j]),     t1 = _mm_set1_ps (taps[j + 1]);
                const auto t2 = _mm_set1_ps (taps[j + 2]), t3 = _mm_set1_ps (taps[j + 3]);

                a0 = _mm_add_ps (a0, _mm_mul_ps (t0, _mm_loadu_ps (xj)));
                b0 = _mm_add_ps (b0, _mm_mul_ps (t0, _mm_loadu_ps (xj + 4)));
                a1 = _mm_add_ps (a1, _mm_mul_ps (t1, _mm_loadu_ps (xj + 1)));
                b1 = _mm_add_ps (b1, _mm_mul_ps (t1, _mm_loadu_ps (xj + 5)));
                a2 = _mm_add_ps (a2, _mm_mul_ps (t2, _mm_loadu_ps (xj + 2)));
                b2 = _mm_add_ps (b2, _mm_mul_ps (t2, _mm_loadu_ps (xj + 6)));
                a3 = _mm_add_ps (a3, _mm_mul_ps (t3, _mm_loadu_ps (xj + 3)));
                b3 = _mm_add_ps (b3, _mm_mul_ps (t3, _mm_loadu_ps (xj + 7)));
            }

            _mm_storeu_ps (result,     _mm_add_ps (_mm_add_ps (a0, a1), _mm_add_ps (a2, a3)));
            _mm_storeu_ps (result + 4, _mm_add_ps (_mm_add_ps (b0, b1), _mm_add_ps (b2, b3)));
           #else
            float a[4][groupSize] = {};

            for (size_t j = 0; j < numTapsInMultiplesOf4; j += 4)
                for (size_t t = 0; t < 4; ++t)
                    for (size_t l = 0; l < groupSize; ++l)
                        a[t][l] += taps[j + t] * x[j + t + l];

            for (size_t l = 0; l < groupSize; ++l)
                result[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
           #endif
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
            : size (roundUpToPowerOfTwo (std::max<size_t> (maxLookAhead, 1))),
              mask (size - 1),
              buffer (size)
        {
        }

        /** Adds n samples that belong delay samples after the next one to be read. */
        void add (const float* source, size_t n, size_t delay) noexcept
        {
            const auto pos = (readPos + delay) & mask;
            const auto firstPart = std::min (n, size - pos);

            for (size_t i = 0; i < firstPart; ++i)
                buffer.get()[pos + i] += source[i];

            for (size_t i = firstPart; i < n; ++i)
                buffer.get()[i - firstPart] += source[i];
        }

        /** Adds the next n samples to output and frees their slots. n must not cross the
            end of the buffer, which holds while reads stay within blocks of a power of
            two no larger than the buffer.
        */
        void readAndClear (float* output, size_t n) noexcept
        {
            auto* slots = buffer.get() + readPos;

            for (size_t i = 0; i < n; ++i)
                output[i] += slots[i];

            std::fill (slots, slots + n, 0.0f);
            readPos = (readPos + n) & mask;
        }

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
            partitions = PartitionSpectra (fft, h + std::min (offset, hLen), sectionLength, blockSize, numPartitions);
            inputSpectra = BlockArray (numPartitions, fft.getNumSpectrumFloats());
            sum = BlockArray (1, fft.getNumSpectrumFloats());
            inputWindow = AlignedFloats (2 * blockSize);
            outputWindow = AlignedFloats (2 * blockSize);
            orderedInputs.resize (numPartitions);
        }

        bool isValid() const noexcept    { return fft.isValid(); }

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
                orderedInputs[p] = inputSpectra[(newest + numPartitions - p) % numPartitions];

            multiplyAccumulate (orderedInputs.data(), partitions, 0, numPartitions, nullptr, sum[0], fft.getNumSpectrumFloats());
            fft.inverse (sum[0], outputWindow.get());

            // Overlap-save: only the second half of the circular result is free of wrap-around.
            output.add (outputWindow.get() + blockSize, blockSize, offset - blockSize);

            std::copy (inputWindow.get() + blockSize, inputWindow.get() + 2 * blockSize, inputWindow.get());
            fill = 0;
        }

    private:
        size_t blockSize, offset, numPartitions;
        RealFft fft;
        PartitionSpectra partitions;
        BlockArray inputSpectra, sum;
        AlignedFloats inputWindow, outputWindow;
        std::vector<const float*> orderedInputs;
        size_t fill = 0, newest = 0;
    };
}

//==============================================================================
/** A direct head followed by uniform stages whose block size grows along the response. */
class PartitionedConvolver::NonUniformEngine
{
public:
    // Measured best among heads of 32 to 128 taps and growth factors of 4 to 16 for
    // responses of about 9000 samples: a 64-tap head, then 64-sample partitions up to
    // 512, 512-sample ones up to 2048 and the largest allowed block after that.
    static constexpr size_t headLength = 64;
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

        output = OutputAccumulator (lookAhead);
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

        partitions = PartitionSpectra (fft, h, hLen, blockSize, numPartitions);
        inputSpectra = BlockArray (numPartitions, fft.getNumSpectrumFloats());
        olderBlocks = BlockArray (1, fft.getNumSpectrumFloats());
        current = BlockArray (1, fft.getNumSpectrumFloats());
        inputBlock = AlignedFloats (2 * blockSize);
        result = AlignedFloats (2 * blockSize);
        overlap = AlignedFloats (blockSize);
        orderedInputs.resize (numPartitions);
        return true;
    }

    void process (const float* input, float* out, size_t len) noexcept
    {
        if (numPartitions == 0)
        {
            std::fill (out, out + len, 0.0f);
            return;
        }

        while (len > 0)
        {
            const auto n = std::min (len, blockSize - fill);
            std::copy (input, input + n, inputBlock.get() + fill);

            // The slot of the oldest block is free: the older blocks' sum no longer needs it.
            const float* slot = inputSpectra[(newest + 1) % numPartitions];
            fft.forward (inputBlock.get(), inputSpectra[(newest + 1) % numPartitions]);
            multiplyAccumulate (&slot, partitions, 0, 1, olderBlocks[0], current[0], fft.getNumSpectrumFloats());
            fft.inverse (current[0], result.get());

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
            orderedInputs[p - 1] = inputSpectra[(newest + 1 + numPartitions - p) % numPartitions];

        multiplyAccumulate (orderedInputs.data(), partitions, 1, numPartitions - 1,
                            nullptr, olderBlocks[0], fft.getNumSpectrumFloats());
    }

    size_t blockSize = 0, numPartitions = 0;
    RealFft fft;
    PartitionSpectra partitions;
    BlockArray inputSpectra, olderBlocks, current;
    AlignedFloats inputBlock, result, overlap;
    std::vector<const float*> orderedInputs;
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
