#pragma once

#include "AudioFiles.h"
#include "CommandLine.h"
#include "OutputFiles.h"
#include "RenderSettings.h"
#include "Renderer.h"

//==============================================================================
/**
    One input rendered into one output (and its picture, if asked for) by a processor
    of its own, so that several can run at once on different threads.

    The constructor makes the processor with the run's settings and opens the input;
    render() writes into the caller's OutputFiles, which the caller commits. Nothing is
    printed: the messages are kept for the caller to print when it suits it.
*/
class FileRender
{
public:
    /** Throws RenderError if the settings are refused or the input cannot be opened. */
    FileRender (const RenderOptions& options, const RenderSettings& settings,
                const juce::File& input, const juce::File& output, const juce::File& plotFile);
    ~FileRender();

    /** The input and its tail, in seconds. */
    double getTotalSeconds() const noexcept     { return inputSeconds + tailSeconds; }

    /** Throws RenderError if the input cannot be read, an output cannot be written or
        the progress callback stops it. */
    void render (OutputFiles& outputs, const Renderer::ProgressCallback& progress);

    /** News about the input itself, given even with --quiet: a header that claims more
        than the file holds (known once it is opened), non-finite samples (after the render). */
    const juce::StringArray& getInputWarnings() const noexcept    { return inputWarnings; }

    /** What was written, and a clipping warning if there is one; for the summary. */
    juce::StringArray summary() const;

private:
    const RenderOptions& options;
    const juce::File input, output, plotFile;
    OndravellAudioProcessor processor;
    AudioFileReader reader;
    double inputSeconds = 0.0, tailSeconds = 0.0;
    juce::StringArray inputWarnings;
    float peak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FileRender)
};
