#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    UTF-8 in the strict sense: no stray or missing continuation bytes, no overlong
    forms, no surrogates, nothing above U+10FFFF.

    JUCE 7.0.5 takes the bytes a lead byte announces without looking at them, and its
    strings re-encode overlong forms into buffers sized for the short ones, so bytes
    from outside (a saved state, an XML chunk, a command line) are checked with this
    before they become a juce::String.
*/
namespace StrictUtf8
{
    bool isValid (const void* bytes, size_t numBytes) noexcept;
}
