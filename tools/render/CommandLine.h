#pragma once

#include "AudioFiles.h"

#include <optional>

//==============================================================================
/** Everything the command line asks for. */
struct RenderOptions
{
    juce::File input, output;
    juce::File outDir;                      // set for a batch: every input goes to outDir/<name>.wav
    juce::Array<juce::File> inputs;         // the batch's inputs, in command-line order
    int jobs = 0;                           // files rendered at once in a batch; 0 for one per core
    std::optional<FileType> batchType;      // the batch's output type, WAV unless --format says
    int blockSize = 512;
    std::optional<double> tailSeconds;
    SampleFormat format = SampleFormat::int24;
    juce::StringPairArray settings;         // ID -> VALUE text, in command-line order
    juce::File stateFile, saveStateFile, plotFile;
    std::optional<juce::int64> seed;
    bool list = false;
    bool listPresets = false;
    bool quiet = false;
    bool help = false;
    bool version = false;

    bool hasAudio() const    { return input != juce::File(); }
    bool isBatch() const     { return outDir != juce::File(); }
};

/** main's arguments, without the program name, as text. Throws RenderError for one that
    is not UTF-8: JUCE's files and strings hold names as UTF-8 text, so bytes that are
    not could not name the file they name. On Windows they are read as the UTF-16 text
    the process was started with, and argc and argv are not looked at. */
juce::StringArray argumentsFrom (int argc, const char* const* argv);

/** Reads the arguments (without the program name); relative paths are taken from
    workingDirectory. Throws RenderError for anything it cannot make sense of. */
RenderOptions parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** The text --help prints. */
juce::String usageText();
