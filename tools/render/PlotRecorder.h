#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

//==============================================================================
/** The smallest and largest sample, over all channels, under one pixel column. */
struct ColumnExtent
{
    float low = 0.0f, high = 0.0f;
    bool hasSamples = false;
};

/** What the picture of a render shows, one value per pixel column of its panels. */
struct PlotData
{
    double sampleRate = 44100.0;
    juce::int64 inputLength = 0, totalLength = 0;

    std::vector<ColumnExtent> inputWave, outputWave;

    /** The loudest 10 ms RMS level in dBFS that starts within each column: of the input,
        and of what the chain added (the output minus the untouched input it carries). */
    std::vector<float> inputLevel, addedLevel;

    float inputPeak = 0.0f, outputPeak = 0.0f;

    juce::String title, subtitle;
    juce::String inputName, outputName;
};

/**
    Gathers a PlotData while a render streams past, so that the picture of any length of
    audio takes the same, small, memory. Samples that are not finite count as silence.
*/
class PlotRecorder
{
public:
    /** dryGain is the factor the untouched input carries in the output, so that
        output - dryGain x input is what the chain added. */
    PlotRecorder (int numChannels, double sampleRate, juce::int64 inputLength, juce::int64 totalLength, float dryGain);

    /** The window of the short-term levels. */
    static constexpr float levelWindowSeconds = 0.010f;

    /** Takes the next stretch of output with the input it was made from. */
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output);

    /** The data once every sample has been added; titles are left to the caller. */
    PlotData finish();

private:
    /** Short-term levels: the energy of 1 ms hops, summed over a sliding 10 ms window
        that is centred on each hop. */
    class LevelColumns
    {
    public:
        LevelColumns (double sampleRate, juce::int64 totalLength, int numColumns);

        void add (double meanSquare);
        std::vector<float> finish();

    private:
        void endHop();

        int hop, hopsPerWindow;
        juce::int64 numHops, hopsDone = 0;
        int samplesInHop = 0;
        double hopEnergy = 0.0;
        std::vector<double> window;     // the last hopsPerWindow hop energies, as a ring
        int firstColumn = 0;
        std::vector<float> columns;
    };

    class WaveColumns
    {
    public:
        WaveColumns (juce::int64 totalLength, int numColumns);

        void add (juce::int64 position, float sample);

        std::vector<ColumnExtent> columns;
        float peak = 0.0f;

    private:
        juce::int64 totalLength;
        int column = 0;
        juce::int64 columnEnd;
    };

    int numChannels;
    double sampleRate;
    juce::int64 inputLength, totalLength;
    float dryGain;
    juce::int64 position = 0;
    WaveColumns inputWave, outputWave;
    LevelColumns inputLevel, addedLevel;
};
