#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CustomAudioParameterGeneral;

//==============================================================================
/** The command line's view of the processor's parameters: lookup by id, setting from
    text in the parameter's own unit, and the listing a host would show. */
namespace ParameterText
{
    /** The parameter with this id (compared without regard to case), or nullptr. */
    CustomAudioParameterGeneral* find (juce::AudioProcessor& processor, const juce::String& id);

    /** Sets a parameter from a plain value as text, optionally followed by its unit label
        ("200", "200 ms", "-3.5dB"); the number goes through the parameter's own
        getValueForText. Throws RenderError for an unknown id, a value that is not a
        number, and a value outside the parameter's range. */
    void apply (juce::AudioProcessor& processor, const juce::String& id, const juce::String& valueText);

    /** One line per parameter: index, id, name, range, default and current text with label. */
    juce::String list (juce::AudioProcessor& processor);
}
