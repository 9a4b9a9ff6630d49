#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

//==============================================================================
/** A failure that ends a run with a one-line message and a non-zero exit code. */
class RenderError  : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};
