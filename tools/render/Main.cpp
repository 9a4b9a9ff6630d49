/*
    ondravell-render: runs the plug-in's processor over an audio file.

        ondravell-render [options] INPUT OUTPUT
        ondravell-render [options] --out-dir DIR INPUT...

    See usageText() in CommandLine.cpp for the options, and docs/render.md.
*/

#include "BatchRender.h"
#include "CommandLine.h"
#include "FactoryBank.h"
#include "FileRender.h"
#include "Interruption.h"
#include "OutputFiles.h"
#include "ParameterText.h"
#include "ProgressBar.h"
#include "RenderError.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

namespace
{
    constexpr double progressBarMinSeconds = 4.0;

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;

        std::error_code error;
        return a.exists() && b.exists()
            && std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
    }

    /** Where a batch writes each input: DIR/<name>.wav or .flac. */
    juce::Array<BatchRender::Item> batchItems (const RenderOptions& options)
    {
        juce::Array<BatchRender::Item> items;

        for (const auto& input : options.inputs)
            items.add ({ input, options.outDir.getChildFile (input.getFileNameWithoutExtension()
                                                             + extensionOf (options.batchType.value_or (FileType::wav))) });

        return items;
    }

    /** Refuses, before anything is read or written, output paths that cannot be
        created or that would overwrite an input or one another. */
    void checkOutputs (const RenderOptions& options)
    {
        juce::Array<std::pair<juce::File, juce::String>> outputs;
        juce::Array<juce::File> inputs;

        if (options.hasAudio())
        {
            outputs.add ({ options.output, "OUTPUT" });
            inputs.add (options.input);
        }

        if (options.isBatch())
        {
            if (! options.outDir.isDirectory())
                throw RenderError ("--out-dir is not an existing folder: " + options.outDir.getFullPathName());

            for (const auto& item : batchItems (options))
            {
                // Two inputs of the same name, from different folders or with different
                // extensions, would otherwise write one output twice.
                for (int i = 0; i < inputs.size(); ++i)
                    if (isSameFile (item.output, outputs.getReference (i).first))
                        throw RenderError ("two inputs would be written to the same file " + item.output.getFullPathName()
                                           + ": " + inputs.getReference (i).getFullPathName() + " and " + item.input.getFullPathName());

                outputs.add ({ item.output, "output of " + item.input.getFullPathName() });
                inputs.add (item.input);
            }
        }

        if (options.plotFile != juce::File())
            outputs.add ({ options.plotFile, "--plot file" });

        if (options.saveStateFile != juce::File())
            outputs.add ({ options.saveStateFile, "--save-state file" });

        for (int i = 0; i < outputs.size(); ++i)
        {
            const auto& [file, what] = outputs.getReference (i);

            for (const auto& input : inputs)
                if (isSameFile (file, input))
                    throw RenderError (what + " is the same file as " + (options.isBatch() ? "an INPUT" : "INPUT") + ": " + file.getFullPathName());

            if (options.stateFile != juce::File() && isSameFile (file, options.stateFile) && file != options.saveStateFile)
                throw RenderError (what + " is the same file as the --state file: " + file.getFullPathName());

            for (int j = 0; j < i; ++j)
                if (isSameFile (file, outputs.getReference (j).first))
                    throw RenderError (what + " and " + outputs.getReference (j).second + " are the same file: " + file.getFullPathName());

            checkOutputPath (file, what);
        }
    }

    juce::MemoryBlock stateOf (OndravellAudioProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    int renderOneFile (const RenderOptions& options, const RenderSettings& settings, const juce::MemoryBlock& state)
    {
        OutputFiles outputs;
        FileRender render (options, settings, options.input, options.output, options.plotFile);

        const auto warningsBefore = render.getInputWarnings().size();

        for (const auto& line : render.getInputWarnings())
            std::cerr << line << std::endl;

        {
            ProgressBar progressBar (! options.quiet && render.getTotalSeconds() > progressBarMinSeconds);

            render.render (outputs, [&] (double done)
                                    {
                                        progressBar.update (done);
                                        return Interruption::requested() == 0;
                                    });
        }

        // Said even with --quiet: it is news about the input, not about the run.
        for (int i = warningsBefore; i < render.getInputWarnings().size(); ++i)
            std::cerr << render.getInputWarnings()[i] << std::endl;

        if (options.saveStateFile != juce::File())
            outputs.write (options.saveStateFile, state);

        if (Interruption::requested() != 0)
            throw RenderError ("interrupted");

        outputs.commit();

        if (! options.quiet)
            for (const auto& line : render.summary())
                std::cerr << line << std::endl;

        return 0;
    }

    int renderBatch (const RenderOptions& options, const RenderSettings& settings, const juce::MemoryBlock& state)
    {
        const auto numJobs = options.jobs > 0 ? options.jobs : juce::jmax (1, (int) std::thread::hardware_concurrency());
        const auto numFailed = BatchRender (options, settings, batchItems (options), Interruption::requested()).run (numJobs);

        // The state describes the settings every file was rendered with; it is written
        // only when all of them were, like the outputs of a single render.
        if (numFailed == 0 && options.saveStateFile != juce::File())
        {
            OutputFiles outputs;
            outputs.write (options.saveStateFile, state);
            outputs.commit();
        }

        return numFailed == 0 ? 0 : 1;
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

        if (options.listPresets)
        {
            for (const auto& preset : FactoryBank::builtIn())
                std::cout << preset.name.paddedRight (' ', FactoryBank::maxNameLength + 2) << preset.description << std::endl;

            return 0;
        }

        checkOutputs (options);

        // The settings are tried on a processor of their own first, so that a bad one is
        // refused before any file is opened; every render then makes its own processor.
        const RenderSettings settings (options.stateFile, options.settings);
        OndravellAudioProcessor processor;

        if (const auto note = settings.applyTo (processor); note.isNotEmpty() && ! options.quiet)
            std::cerr << note << std::endl;

        if (options.list)
            std::cout << ParameterText::list (processor) << std::flush;

        const auto state = stateOf (processor);

        if (options.isBatch())
            return renderBatch (options, settings, state);

        if (options.hasAudio())
            return renderOneFile (options, settings, state);

        if (options.saveStateFile != juce::File())
        {
            OutputFiles outputs;
            outputs.write (options.saveStateFile, state);
            outputs.commit();
        }

        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

   #if ! JUCE_WINDOWS
    // Past a file size limit, writing fails with an error the run reports and cleans up
    // after, instead of the signal ending the program with its temporary files in place.
    std::signal (SIGXFSZ, SIG_IGN);
   #endif
    Interruption::install();

    try
    {
        return run (parseCommandLine (argumentsFrom (argc, argv), juce::File::getCurrentWorkingDirectory()));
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
