/*
    ondravell-render: runs the plug-in's processor over an audio file.

        ondravell-render [options] INPUT OUTPUT

    See usageText() in CommandLine.cpp for the options, and docs/render.md.
*/

#include "AudioFiles.h"
#include "CommandLine.h"
#include "OutputFiles.h"
#include "ParameterText.h"
#include "Plot.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "Renderer.h"
#include "StateBlob.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

namespace
{
    constexpr double progressBarMinSeconds = 4.0;
    constexpr int maxStateBytes = 1 << 20;

    volatile std::sig_atomic_t interrupted = 0;

    void onInterrupt (int)
    {
        interrupted = 1;
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;

        std::error_code error;
        return a.exists() && b.exists()
            && std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
    }

    /** Refuses, before anything is read or written, output paths that cannot be
        created or that would overwrite the input or one another. */
    void checkOutputs (const RenderOptions& options)
    {
        juce::Array<std::pair<juce::File, juce::String>> outputs;

        if (options.hasAudio())
            outputs.add ({ options.output, "OUTPUT" });

        if (options.plotFile != juce::File())
            outputs.add ({ options.plotFile, "--plot file" });

        if (options.saveStateFile != juce::File())
            outputs.add ({ options.saveStateFile, "--save-state file" });

        for (int i = 0; i < outputs.size(); ++i)
        {
            const auto& [file, what] = outputs.getReference (i);

            if (options.hasAudio() && isSameFile (file, options.input))
                throw RenderError (what + " is the same file as INPUT: " + file.getFullPathName());

            if (options.stateFile != juce::File() && isSameFile (file, options.stateFile) && file != options.saveStateFile)
                throw RenderError (what + " is the same file as the --state file: " + file.getFullPathName());

            for (int j = 0; j < i; ++j)
                if (isSameFile (file, outputs.getReference (j).first))
                    throw RenderError (what + " and " + outputs.getReference (j).second + " are the same file: " + file.getFullPathName());

            checkOutputPath (file, what);
        }
    }

    void loadState (OndravellAudioProcessor& processor, const juce::File& file)
    {
        if (! file.existsAsFile())
            throw RenderError ("state file does not exist: " + file.getFullPathName());

        auto stream = file.createInputStream();

        if (stream == nullptr)
            throw RenderError ("cannot read state file: " + file.getFullPathName());

        // A saved state is a few hundred bytes; reading stops well past that, so that a
        // huge or endless file (say /dev/zero) is refused rather than read into memory.
        juce::MemoryBlock blob;
        stream->readIntoMemoryBlock (blob, maxStateBytes + 1);

        if (blob.getSize() > (size_t) maxStateBytes)
            throw RenderError ("not an Ondravell saved state (over 1 MB): " + file.getFullPathName());

        // The same restore the processor runs for a host, but here a blob that is not
        // ours is an error rather than something to ignore.
        if (! StateBlob::restore (processor.getParameters(), blob.getData(), (int) blob.getSize()))
            throw RenderError ("not an Ondravell saved state: " + file.getFullPathName());

        processor.parametersChanged = true;
    }

    juce::MemoryBlock stateOf (OndravellAudioProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    juce::String channelsText (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    /** The settings that differ from the defaults, as the plug-in prints them. */
    juce::String changedSettings (OndravellAudioProcessor& processor)
    {
        juce::StringArray changed;

        for (auto* parameter : processor.getParameters())
            if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
                if (ours->getValue() != ours->getDefaultValue())
                    changed.add (ours->id + "=" + ours->getText (ours->getValue(), 1000));

        return changed.joinIntoString (", ");
    }

    int run (const RenderOptions& options)
    {
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        // The plug-in's own version: the renderer is built from the same code.
        if (options.version)
        {
            std::cout << "ondravell-render " << JucePlugin_VersionString << std::endl;
            return 0;
        }

        checkOutputs (options);

        OndravellAudioProcessor processor;

        if (options.stateFile != juce::File())
            loadState (processor, options.stateFile);

        for (const auto& id : options.settings.getAllKeys())
            ParameterText::apply (processor, id, options.settings[id]);

        if (options.list)
            std::cout << ParameterText::list (processor) << std::flush;

        OutputFiles outputs;

        if (! options.hasAudio())
        {
            if (options.saveStateFile != juce::File())
            {
                outputs.write (options.saveStateFile, stateOf (processor));
                outputs.commit();
            }

            return 0;
        }

        AudioFileReader input (options.input);
        const auto sampleRate = input.getSampleRate();
        const auto numChannels = input.getNumChannels();

        // A file cut short, or written to a pipe that could not go back to fill in the
        // length, claims more than it holds; what is missing is not made up as silence.
        if (input.getClaimedLengthInSamples() > input.getLengthInSamples())
            std::cerr << "warning: the input's header claims " << input.getClaimedLengthInSamples()
                      << " samples per channel but the file holds " << input.getLengthInSamples()
                      << "; rendering those: " << options.input.getFullPathName() << std::endl;

        const auto tailSeconds = options.tailSeconds.value_or (Renderer::suggestedTailSeconds (processor, sampleRate));
        const Renderer::Job job { numChannels, sampleRate, options.blockSize,
                                  input.getLengthInSamples(), Renderer::samplesIn (tailSeconds, sampleRate) };

        if (options.seed.has_value())
            processor.setNoiseSeed (*options.seed);

        // Settings as they were before rendering, for the state file and the picture.
        const auto settingsText = changedSettings (processor);
        const auto state = stateOf (processor);

        std::optional<PlotRecorder> plot;

        if (options.plotFile != juce::File())
            plot.emplace (numChannels, sampleRate, job.inputLength, job.inputLength + job.tailLength, processor.getDryGain());

        const auto inputSeconds = (double) job.inputLength / sampleRate;
        ProgressBar progressBar (! options.quiet && inputSeconds + tailSeconds > progressBarMinSeconds);

        for (auto signal : { SIGINT, SIGTERM, SIGHUP })
            std::signal (signal, onInterrupt);

        auto peak = 0.0f;
        Renderer::Result result;

        {
            WavFileWriter wav (outputs.create (options.output), options.output.getFullPathName(), sampleRate, numChannels, options.format);

            result = Renderer::render (processor, job,
                                       [&] (juce::AudioBuffer<float>& destination) { input.read (destination); },
                                       [&] (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
                                       {
                                           wav.write (out);

                                           for (int channel = 0; channel < numChannels; ++channel)
                                               peak = juce::jmax (peak, out.getMagnitude (channel, 0, out.getNumSamples()));

                                           if (plot.has_value())
                                               plot->add (in, out);
                                       },
                                       [&] (double done)
                                       {
                                           progressBar.update (done);
                                           return interrupted == 0;
                                       });
            wav.finish();
        }
        progressBar.finish();

        // Said even with --quiet: it is news about the input, not about the run.
        if (result.nonFiniteInputSamples > 0)
            std::cerr << "warning: " << result.nonFiniteInputSamples << " input "
                      << (result.nonFiniteInputSamples == 1 ? "sample is" : "samples are")
                      << " not a finite number (NaN or infinity): " << options.input.getFullPathName() << std::endl;

        if (plot.has_value())
        {
            auto picture = plot->finish();
            picture.inputName = options.input.getFileName();
            picture.outputName = options.output.getFileName();
            picture.title = "Ondravell: " + picture.inputName + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + picture.outputName;
            picture.subtitle = juce::String (sampleRate, 0) + " Hz " + channelsText (numChannels)
                             + ", block size " + juce::String (options.blockSize)
                             + (options.seed.has_value() ? ", seed " + juce::String (*options.seed) : juce::String())
                             + "; settings: " + (settingsText.isEmpty() ? "defaults" : settingsText);

            outputs.write (options.plotFile, Plot::encodePng (Plot::draw (picture)));
        }

        if (options.saveStateFile != juce::File())
            outputs.write (options.saveStateFile, state);

        if (interrupted != 0)
            throw RenderError ("interrupted");

        outputs.commit();

        if (! options.quiet)
        {
            std::cerr << "wrote " << options.output.getFullPathName() << " (" << channelsText (numChannels)
                      << ", " << sampleRate << " Hz, " << juce::String (inputSeconds, 2) << " s + "
                      << juce::String (tailSeconds, 2) << " s tail, " << toString (options.format) << " bit)" << std::endl;

            if (options.format != SampleFormat::float32 && peak > 1.0f)
                std::cerr << "warning: the output peaks at +" << juce::String (juce::Decibels::gainToDecibels (peak), 1)
                          << " dBFS and is clipped in the file; lower GAIN or use --bits 32f" << std::endl;
        }

        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Past a file size limit, writing fails with an error the run reports and cleans up
    // after, instead of the signal ending the program with its temporary files in place.
    std::signal (SIGXFSZ, SIG_IGN);

    try
    {
        return run (parseCommandLine (arguments, juce::File::getCurrentWorkingDirectory()));
    }
    catch (const RenderError& error)
    {
        std::cerr << "ondravell-render: " << error.what() << std::endl;
    }
    catch (const std::exception& error)
    {
        std::cerr << "ondravell-render: " << error.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "ondravell-render: unexpected error" << std::endl;
    }

    return 1;
}
