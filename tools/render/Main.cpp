/*
    ondravell-render: runs the plug-in's processor over an audio file.

        ondravell-render [options] INPUT OUTPUT

    See usageText() in CommandLine.cpp for the options, and docs/render.md.
*/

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

namespace
{
    constexpr double progressBarMinSeconds = 4.0;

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

        juce::MemoryBlock blob;

        if (! file.loadFileAsData (blob))
            throw RenderError ("cannot read state file: " + file.getFullPathName());

        // The same restore the processor runs for a host, but here a blob that is not
        // ours is an error rather than something to ignore.
        if (! StateBlob::restore (processor.getParameters(), blob.getData(), (int) blob.getSize()))
            throw RenderError ("not an Ondravell saved state: " + file.getFullPathName());

        processor.parametersChanged = true;
    }

    void writeState (OndravellAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        if (! file.replaceWithData (blob.getData(), blob.getSize()))
            throw RenderError ("cannot write " + file.getFullPathName());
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

    /** The factor of the untouched input in the output: the chain's final blend
        keeps (1 - WET) of it, and GAIN scales everything. */
    float dryGainOf (const OndravellAudioProcessor& processor)
    {
        const auto wet = juce::jlimit (0.0f, 1.0f, processor.wetParam->value.get());
        const auto gain = juce::jmin (processor.gainParam->value.get(), processor.gainParam->range.end);
        return (1.0f - wet) * juce::Decibels::decibelsToGain (gain);
    }

    int run (const RenderOptions& options)
    {
        if (options.help)
        {
            std::cout << usageText();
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
                outputs.write (options.saveStateFile, [&] (const juce::File& file) { writeState (processor, file); });
                outputs.commit();
            }

            return 0;
        }

        const auto input = readAudioFile (options.input);
        const auto tailSeconds = options.tailSeconds.value_or (Renderer::suggestedTailSeconds (processor, input.sampleRate));
        const auto tailSamples = juce::roundToInt (tailSeconds * input.sampleRate);

        if (options.seed.has_value())
            processor.setNoiseSeed (*options.seed);

        // Settings as they were before rendering, for the state file and the picture.
        const auto settingsText = changedSettings (processor);
        const auto dryGain = dryGainOf (processor);

        if (options.saveStateFile != juce::File())
            outputs.write (options.saveStateFile, [&] (const juce::File& file) { writeState (processor, file); });

        const auto inputSeconds = input.samples.getNumSamples() / input.sampleRate;
        ProgressBar progressBar (! options.quiet && inputSeconds + tailSeconds > progressBarMinSeconds);

        std::signal (SIGINT, onInterrupt);
        std::signal (SIGTERM, onInterrupt);

        const auto output = Renderer::render (processor, input.samples, input.sampleRate, options.blockSize, tailSamples,
                                              [&] (double done)
                                              {
                                                  progressBar.update (done);
                                                  return interrupted == 0;
                                              });
        progressBar.finish();

        outputs.write (options.output, [&] (const juce::File& file)
        {
            writeWavFile (file, output, input.sampleRate, options.format);
        });

        if (options.plotFile != juce::File())
        {
            PlotData plot { input.samples, output, input.sampleRate, dryGain, {}, {}, {}, {} };
            plot.inputName = options.input.getFileName();
            plot.outputName = options.output.getFileName();
            plot.title = "Ondravell: " + plot.inputName + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + plot.outputName;
            plot.subtitle = juce::String (input.sampleRate, 0) + " Hz " + channelsText (input.samples.getNumChannels())
                          + ", block size " + juce::String (options.blockSize)
                          + (options.seed.has_value() ? ", seed " + juce::String (*options.seed) : juce::String())
                          + "; settings: " + (settingsText.isEmpty() ? "defaults" : settingsText);

            outputs.write (options.plotFile, [&] (const juce::File& file) { Plot::writePng (Plot::draw (plot), file); });
        }

        if (interrupted != 0)
            throw RenderError ("interrupted");

        outputs.commit();

        if (! options.quiet)
        {
            auto peak = 0.0f;

            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                peak = juce::jmax (peak, output.getMagnitude (channel, 0, output.getNumSamples()));

            std::cerr << "wrote " << options.output.getFullPathName() << " (" << channelsText (output.getNumChannels())
                      << ", " << input.sampleRate << " Hz, " << juce::String (inputSeconds, 2) << " s + "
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

    return 1;
}
