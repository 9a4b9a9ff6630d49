#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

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
    std::map<juce::String, juce::MemoryBlock> snapshot() const;

private:
    juce::File folder;
};

/** What a run of ondravell-render printed (stdout and stderr together) and returned. */
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool (const juce::StringArray& arguments);

/** Drum-like test material: decaying noise bursts, different in each channel. */
juce::AudioBuffer<float> makeHits (int numChannels, int numSamples, double sampleRate, juce::int64 seed);

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 24);
juce::AudioBuffer<float> readWav (const juce::File& file);

/** Runs the processor the way a host would: its layout for the buffer's channels,
    prepareToPlay, then blocks of blockSize samples over the input and tailSamples of silence. */
juce::AudioBuffer<float> processDirectly (OndravellAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double sampleRate, int blockSize, int tailSamples);
