#pragma once

#include "FftwInHost.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

/** FFTW's single-precision transforms and the aligned buffers they work on. */
namespace convolution
{
    constexpr size_t roundUp (size_t value, size_t multiple) noexcept
    {
        return (value + multiple - 1) / multiple * multiple;
    }

    constexpr bool isPowerOfTwo (size_t value) noexcept
    {
        return value != 0 && (value & (value - 1)) == 0;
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

        /** The distance in floats from one block to the next. */
        size_t getStride() const noexcept                    { return stride; }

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

            FftwInHost::prepareForPlanning();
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
}
