#pragma once

#include <cstdint>
#include <cstring>

namespace chain
{

//==============================================================================
/**
    Makes the host's input safe for the chain, and counts what it had to silence.

    A sample that is not finite (another plug-in's fault, a broken file) becomes
    silence: passed on, it would poison every recursive filter after it. An
    absurdly loud one is limited to maxMagnitude, 120 dB above full scale, far
    beyond any real signal yet far enough below a float's limit that neither the
    convolution nor the largest output gain can overflow.
*/
class InputCleaning
{
public:
    static constexpr float maxMagnitude = 1.0e6f;

    /** Cleans a block in place and adds the samples that were not finite to the count.
        It works on the samples' bits, without branches, so that the compiler can run it
        in vectors, and so that it keeps every other sample's bits as they are (also a
        denormal one, which float arithmetic might flush). */
    void clean (float* samples, int numSamples) noexcept
    {
        std::int64_t count = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));

            const auto magnitude = bits & magnitudeBits;
            const auto notFinite = magnitude >= exponentBits;
            const auto tooLoud = magnitude > maxMagnitudeBits;   // the bits of finite floats order as their values
            count += notFinite ? 1 : 0;

            bits = notFinite ? 0u : (tooLoud ? (bits & signBit) | maxMagnitudeBits : bits);
            std::memcpy (samples + i, &bits, sizeof (bits));
        }

        numNonFinite += count;
    }

    /** How many samples were not finite since this object was made. */
    std::int64_t getNumNonFinite() const noexcept    { return numNonFinite; }

private:
    static constexpr std::uint32_t signBit = 0x80000000u, magnitudeBits = 0x7fffffffu, exponentBits = 0x7f800000u;
    static constexpr std::uint32_t maxMagnitudeBits = 0x49742400u;   // the bits of 1.0e6f
    std::int64_t numNonFinite = 0;
};

} // namespace chain
