#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The processor as our own format wrappers meet it: JUCE's processor, and the
    plain answers a format shows beyond what JUCE's processor tells. It includes
    nothing of the chain, so that the wrappers, which see the processor through
    this alone, reach no header of the engine.

    OndravellAudioProcessor is the one class derived from it.
*/
class OndravellProcessorBase  : public juce::AudioProcessor
{
public:
    /** A new processor, of the wrapper type set for the next new plug-in. */
    static std::unique_ptr<OndravellProcessorBase> create();

    /** The factor of the untouched input in the output, as the parameters hold it now:
        what is left of the output once that share of the input is taken away is the
        rattle the plug-in adds. */
    float getDryFactor() const noexcept;

private:
    friend class OndravellAudioProcessor;

    explicit OndravellProcessorBase (const BusesProperties& buses)
        : juce::AudioProcessor (buses)
    {
    }

    JUCE_DECLARE_NON_COPYABLE (OndravellProcessorBase)
};
