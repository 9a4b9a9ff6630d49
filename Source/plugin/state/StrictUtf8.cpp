/*
 * Walks the bytes one sequence at a time, decoding each code point from its lead byte and
 * continuations, and stops at the first sequence that breaks a rule; empty input is valid.
 */
#include "StrictUtf8.h"

bool StrictUtf8::isValid (const void* data, size_t length) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t numContinuations = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if      ((lead & 0xe0) == 0xc0)  { numContinuations = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0)  { numContinuations = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0)  { numContinuations = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                             return false;

        // i is below length, so the subtraction cannot wrap; a three-byte form with two bytes left
        // gives 2 <= 2 and is refused.
        if (length - i <= numContinuations)
            return false;

        for (size_t k = 1; k <= numContinuations; ++k)
        {
            const auto continuation = bytes[i + k];

            if ((continuation & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (continuation & 0x3fu);
        }

        // The smallest value catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += numContinuations + 1;
    }

    return true;
}
