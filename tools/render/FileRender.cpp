/*
 * Renders one input file into one output file with a processor of its own, and draws a picture of
 * the run if a plot file was named. The constructor applies the settings, opens the input and
 * works out the tail; render() then pulls blocks from the reader through the processor into a
 * writer whose stream comes from the caller's OutputFiles. On the way it gathers the peak, which
 * summary() reads, so summary() belongs after render(). Nothing here commits the outputs: until
 * the caller does, no target is replaced.
 */
#include "FileRender.h"
#include "Plot.h"
#include "RenderError.h"

#include <optional>
#include <sstream>

namespace
{
    juce::String channelsText (int numChannels)
    {
        // Any count but 1 reads as stereo.
        return numChannels == 1 ? "mono" : "stereo";
    }

    /** The settings that differ from the defaults, as the plug-in prints them. */
    juce::String changedSettings (OndravellAudioProcessor& processor)
    {
        juce::StringArray changed;

        // Both values are in JUCE's normalised 0 to 1 range and are compared exactly; parameters
        // of another class are left out. 1000 is the longest text asked for.
        for (auto* parameter : processor.getParameters())
            if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
                if (ours->getValue() != ours->getDefaultValue())
                    changed.add (ours->id + "=" + ours->getText (ours->getValue(), 1000));

        return changed.joinIntoString (", ");
    }

    juce::String rateText (double sampleRate)
    {
        // A stream adds no needless decimals: 44100.0 gives "44100" and 22050.5 gives "22050.5".
        std::ostringstream text;
        text << sampleRate;
        return text.str();
    }
}

// The options are kept by reference, so the caller's RenderOptions must outlive this object.
FileRender::FileRender (const RenderOptions& optionsToUse, const RenderSettings& settings,
                        const juce::File& inputFile, const juce::File& outputFile, const juce::File& plot)
    : options (optionsToUse), input (inputFile), output (outputFile), plotFile (plot), reader (inputFile)
{
    // Has to come before the tail is worked out, since suggestedTailSeconds is given this
    // processor.
    settings.applyTo (processor);

    // A file cut short, or written to a pipe that could not go back to fill in the
    // length, claims more than it holds; what is missing is not made up as silence.
    if (reader.getClaimedLengthInSamples() > reader.getLengthInSamples())
        inputWarnings.add ("warning: the input's header claims " + juce::String (reader.getClaimedLengthInSamples())
                           + " samples per channel but the file holds " + juce::String (reader.getLengthInSamples())
                           + "; rendering those: " + input.getFullPathName());

    // Counted from the samples the file holds, not from the header's claim: 96000 samples at 48000
    // Hz are 2.0 s.
    inputSeconds = (double) reader.getLengthInSamples() / reader.getSampleRate();
    // A tail given in the options wins, even one of 0; the suggestion is used only when none was
    // given.
    tailSeconds = options.tailSeconds.value_or (Renderer::suggestedTailSeconds (processor, reader.getSampleRate()));

    // An empty input is rendered, but what comes out is at most the tail: silence.
    if (reader.getLengthInSamples() == 0)
        inputWarnings.add ("warning: the input holds no samples, so the output "
                           + (Renderer::samplesIn (tailSeconds, reader.getSampleRate()) > 0
                                  ? "holds only the tail, silence processed for " + juce::String (tailSeconds, 1) + " s"
                                  : juce::String ("holds no samples either"))
                           + ": " + input.getFullPathName());
}

FileRender::~FileRender() = default;

void FileRender::render (OutputFiles& outputs, const Renderer::ProgressCallback& progress)
{
    const auto sampleRate = reader.getSampleRate();
    const auto numChannels = reader.getNumChannels();
    const Renderer::Job job { numChannels, sampleRate, options.blockSize,
                              reader.getLengthInSamples(), Renderer::samplesIn (tailSeconds, sampleRate) };

    if (options.seed.has_value())
        processor.setNoiseSeed (*options.seed);

    // Settings as they were before rendering, for the picture.
    const auto settingsText = changedSettings (processor);

    std::optional<PlotRecorder> plot;

    if (plotFile != juce::File())
        plot.emplace (numChannels, sampleRate, job.inputLength, job.inputLength + job.tailLength, processor.getChainBlend().dryGain());

    // Declared outside the block because the count of non-finite samples is needed after the
    // writer has gone.
    Renderer::Result result;

    {
        // The command line refuses any other name; a batch names its outputs by type.
        jassert (fileTypeFor (output).has_value());
        // The writer takes over the stream, and the block ends both before render() returns: the
        // stream has to be gone when the caller commits.
        AudioFileWriter file (outputs.create (output), output.getFullPathName(), fileTypeFor (output).value_or (FileType::wav),
                              sampleRate, numChannels, options.format);

        result = Renderer::render (processor, job,
                                   [&] (juce::AudioBuffer<float>& destination) { reader.read (destination); },
                                   [&] (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
                                   {
                                       file.write (out);

                                       // Measured on the floating-point output over all channels
                                       // and blocks, so magnitudes of 0.8 and then 1.2 leave 1.2.
                                       for (int channel = 0; channel < numChannels; ++channel)
                                           peak = juce::jmax (peak, out.getMagnitude (channel, 0, out.getNumSamples()));

                                       if (plot.has_value())
                                           plot->add (in, out);
                                   },
                                   progress);
        file.finish();
    }

    // Known only now, so a caller that has already printed the warnings goes on from the count it
    // had before the render.
    if (result.nonFiniteInputSamples > 0)
        inputWarnings.add ("warning: " + juce::String (result.nonFiniteInputSamples) + " input "
                           + (result.nonFiniteInputSamples == 1 ? "sample is" : "samples are")
                           + " not a finite number (NaN or infinity): " + input.getFullPathName());

    if (plot.has_value())
    {
        auto picture = plot->finish();
        picture.inputName = input.getFileName();
        picture.outputName = output.getFileName();
        picture.title = "Ondravell: " + picture.inputName + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + picture.outputName;
        picture.subtitle = juce::String (sampleRate, 0) + " Hz " + channelsText (numChannels)
                         + ", block size " + juce::String (options.blockSize)
                         + (options.seed.has_value() ? ", seed " + juce::String (*options.seed) : juce::String())
                         + "; settings: " + (settingsText.isEmpty() ? "defaults" : settingsText);

        // Goes through the same OutputFiles as the audio, so one commit() puts both in place.
        outputs.write (plotFile, Plot::encodePng (Plot::draw (picture)));
    }
}

juce::StringArray FileRender::summary() const
{
    juce::StringArray lines;
    lines.add ("wrote " + output.getFullPathName() + " (" + channelsText (reader.getNumChannels())
               + ", " + rateText (reader.getSampleRate()) + " Hz, " + juce::String (inputSeconds, 2) + " s + "
               + juce::String (tailSeconds, 2) + " s tail, " + toString (options.format) + " bit)");

    // Exactly 1.0 still fits, and 32-bit float holds larger values unclipped. A peak of 2.0 reads
    // "+6.0 dBFS".
    if (options.format != SampleFormat::float32 && peak > 1.0f)
        lines.add ("warning: the output peaks at +" + juce::String (juce::Decibels::gainToDecibels (peak), 1)
                   + " dBFS and is clipped in the file; lower GAIN or use --bits 32f");

    return lines;
}
