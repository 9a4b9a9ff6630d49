#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

//==============================================================================
/** A fresh folder for one test, deleted with everything in it afterwards. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File operator/ (const juce::String& name) const    { return folder.getChildFile (name); }
    const juce::File& get() const                           { return folder; }

    /** Every file below the folder, hidden ones included, with its contents. */
    std::map<juce::String, std::string> snapshot() const;

private:
    juce::File folder;
};

/** What a run of ondravell-render printed (stdout and stderr together) and returned. */
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a command (the program first) and collects what it printed. */
ToolRun runCommand (const juce::StringArray& command);

/** How a run of ondravell-render ended that was started with arguments as bytes. */
struct RawRun
{
    bool exited = false;            // false when a signal ended it
    int exitCode = -1;
    int signal = 0;                 // the signal that ended it, if one did
    juce::String errors;            // stdout and stderr together
};

/** Runs ondravell-render with arguments given as bytes, as a shell passes them: on POSIX
    they need not be text (Windows takes UTF-8 text, passed on as UTF-16). A run still
    going after timeoutMs is killed and counts as a failure. */
RawRun runToolWithBytes (const std::vector<std::string>& arguments, int timeoutMs = 60000);

/** How to start ondravell-render: the program, under the build's emulator when the build
    is for another architecture (the process of a test then cannot start it directly). */
juce::StringArray renderCommand();

/** Runs ondravell-render with these arguments. */
ToolRun runTool (const juce::StringArray& arguments);

/** Runs ondravell-render with these arguments, its output thrown away, and returns the
    largest resident set it had, in kilobytes, or -1 if it did not succeed. */
juce::int64 peakKilobytesOfRun (const juce::StringArray& arguments);

/** Drum-like test material: decaying noise bursts, different in each channel. */
juce::AudioBuffer<float> makeHits (int numChannels, int numSamples, double sampleRate, juce::int64 seed);

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 24);

/** Writes the same samples over and over, numRepeats times in all, into one WAV file. */
void writeRepeatedWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                       int numRepeats, int bitsPerSample);
juce::AudioBuffer<float> readWav (const juce::File& file);

/** Runs the processor the way a host would: its layout for the buffer's channels,
    prepareToPlay, then blocks of blockSize samples over the input and tailSamples of silence. */
juce::AudioBuffer<float> processDirectly (OndravellAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double sampleRate, int blockSize, int tailSamples);
