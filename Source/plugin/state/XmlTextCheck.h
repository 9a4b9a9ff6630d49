#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/**
    Decides whether JUCE 7.0.5's XML parser can be trusted with a text that is not ours.

    That parser reads past the end of its buffer, loops for ever or recurses once per
    level of nesting on texts that this check recognises, so every XML text from outside
    (a saved state from a host, an XML chunk of an audio file) passes through here first.
*/
namespace XmlTextCheck
{
    /** The deepest nesting of elements that is let through. A state of ours is a single
        empty element and an audio file's metadata a few levels; JUCE's parser needs a
        few hundred bytes of stack for each level. */
    constexpr int maxNestingDepth = 32;

    /** Nothing when the parser can be given this text; otherwise what is wrong with it,
        worded to follow "the text ...", e.g. "is nested deeper than 32 elements". */
    std::optional<juce::String> findProblem (const char* text, size_t numBytes);

    /** True when findProblem finds nothing. */
    inline bool isSafeToParse (const char* text, size_t numBytes)   { return ! findProblem (text, numBytes).has_value(); }
}
