#pragma once

#include <juce_core/juce_core.h>

#include <string>

//==============================================================================
/**
    Numbers read from text that hosts, users and saved states hand over.

    This gives exactly what String::getDoubleValue gives, without the one input
    that makes it run into undefined behaviour: an exponent of ten or more digits,
    which overflows the int that JUCE's parser accumulates it in.
*/
namespace NumberText
{
    /** The leading number of the text, 0 when there is none (String::getDoubleValue). */
    inline double readDouble (const juce::String& text)
    {
        auto utf8 = text.toStdString();
        bool saturated = false;

        // Any exponent of ten or more digits (past its leading zeros) is beyond a
        // double's range either way; nine nines keep it so without the overflow.
        for (size_t i = 0; i < utf8.size(); ++i)
        {
            if (utf8[i] != 'e' && utf8[i] != 'E')
                continue;

            auto start = i + 1;

            if (start < utf8.size() && (utf8[start] == '+' || utf8[start] == '-'))
                ++start;

            while (start < utf8.size() && utf8[start] == '0')
                ++start;

            auto end = start;

            while (end < utf8.size() && utf8[end] >= '0' && utf8[end] <= '9')
                ++end;

            if (end - start > 9)
            {
                utf8.replace (start, end - start, "999999999");
                saturated = true;
            }
        }

        // With its length given, fromUTF8 copies the bytes as they are; without, it would
        // re-encode them, which overruns its buffer on overlong sequences.
        return saturated ? juce::String::fromUTF8 (utf8.data(), (int) utf8.size()).getDoubleValue()
                         : text.getDoubleValue();
    }
}
