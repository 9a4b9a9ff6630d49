#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

//==============================================================================
/** A failure that ends a run with a one-line message and a non-zero exit code. */
class RenderError  : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message)
        : std::runtime_error (asOneLine (message).toStdString())
    {
    }

private:
    /** Messages quote file names and arguments, which may hold line breaks and other
        control characters: those are spelled out, so that the message stays one line. */
    static juce::String asOneLine (const juce::String& text)
    {
        juce::String line;

        for (auto c : text)
        {
            if (c == '\n')                  line << "\\n";
            else if (c < 0x20 || c == 0x7f) line << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
            else                            line << juce::String::charToString (c);
        }

        return line;
    }
};
