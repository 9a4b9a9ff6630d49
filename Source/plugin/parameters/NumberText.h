#pragma once

#include <juce_core/juce_core.h>

#include <vector>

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
        // The characters as JUCE's parser decodes them: to it, an overlong UTF-8 form of
        // "e" or of a digit is that character.
        std::vector<juce::juce_wchar> chars;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            chars.push_back (p.getAndAdvance());

        const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
        bool saturated = false;

        // Any exponent of ten or more digits (past its leading zeros) is beyond a
        // double's range either way; nine nines keep it so without the overflow.
        for (size_t i = 0; i < chars.size(); ++i)
        {
            if (chars[i] != 'e' && chars[i] != 'E')
                continue;

            auto start = i + 1;

            if (start < chars.size() && (chars[start] == '+' || chars[start] == '-'))
                ++start;

            while (start < chars.size() && chars[start] == '0')
                ++start;

            auto end = start;

            while (end < chars.size() && isDigit (chars[end]))
                ++end;

            if (end - start > 9)
            {
                chars.erase (chars.begin() + (std::ptrdiff_t) start, chars.begin() + (std::ptrdiff_t) end);
                chars.insert (chars.begin() + (std::ptrdiff_t) start, 9, (juce::juce_wchar) '9');
                saturated = true;
            }
        }

        if (! saturated)
            return text.getDoubleValue();

        chars.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (chars.data())).getDoubleValue();
    }
}
