/*
 * Boils streamed audio down to one value per pixel column, so no samples need to be kept. Frames
 * passed to PlotRecorder::add go to the WaveColumns for their extremes and, as a power averaged
 * over the channels, to the LevelColumns for their short-term level. All four spread totalLength
 * over the same number of columns by integer division, which keeps the panels on one time axis.
 * Buffers must arrive in order, as the columns only move forward, and finish comes last because it
 * pads the levels with silence.
 */
#include "PlotRecorder.h"
#include "Plot.h"

#include <numeric>

//==============================================================================
PlotRecorder::LevelColumns::LevelColumns (double rate, juce::int64 length, int numColumnsToDraw)
    : hop (juce::jmax (1, juce::roundToInt (rate * 0.001))),
      hopsPerWindow (juce::jmax (1, juce::roundToInt (levelWindowSeconds * rate / hop))),
      numHops ((length + hop - 1) / hop),
      window ((size_t) hopsPerWindow, 0.0),
      columns ((size_t) numColumnsToDraw, -200.0f)
{
}

void PlotRecorder::LevelColumns::add (double meanSquare)
{
    hopEnergy += meanSquare;

    if (++samplesInHop == hop)
        endHop();
}

void PlotRecorder::LevelColumns::endHop()
{
    // The ring slot of the hop that has just left the window is overwritten. At 44100 Hz a hop is
    // 44 samples and the window 10 hops, so hop 12 replaces hop 2.
    window[(size_t) (hopsDone % hopsPerWindow)] = hopEnergy;
    hopEnergy = 0.0;
    samplesInHop = 0;

    // Summed afresh for every hop, so that hours of audio add up no rounding drift.
    const auto windowEnergy = std::accumulate (window.begin(), window.end(), 0.0);

    // The window ending with this hop is centred on the hop half a window earlier.
    const auto centre = hopsDone++ - hopsPerWindow / 2;

    // With 10 hops per window, hops 0 to 4 have centres -5 to -1 and only fill the ring; hop 5
    // gives the first level, for hop 0.
    if (centre < 0 || centre >= numHops)
        return;

    const auto level = juce::Decibels::gainToDecibels ((float) std::sqrt (windowEnergy / (hopsPerWindow * hop)), -200.0f);

    // Each column takes the hops from numHops x c / numColumns on, at least one.
    const auto numColumns = (juce::int64) columns.size();
    const auto firstHop = [&] (juce::int64 c) { return numHops * c / numColumns; };
    const auto endHopOf = [&] (juce::int64 c) { return juce::jmax (firstHop (c) + 1, numHops * (c + 1) / numColumns); };

    // Centres only rise, so a column that ends at or before this one is finished for good and the
    // search never has to start over.
    while (firstColumn < numColumns && endHopOf (firstColumn) <= centre)
        ++firstColumn;

    // Audio with fewer hops than columns puts one hop in several columns: with 3 hops over 6
    // columns, hop 0 fills columns 0 and 1.
    for (auto c = (juce::int64) firstColumn; c < numColumns && firstHop (c) <= centre; ++c)
        columns[(size_t) c] = juce::jmax (columns[(size_t) c], level);
}

std::vector<float> PlotRecorder::LevelColumns::finish()
{
    // A hop cut short by the end of the audio still counts, as if silence filled its remainder.
    if (samplesInHop > 0)
        endHop();

    // Silence after the end lets the last windows be completed.
    while (hopsDone < numHops + hopsPerWindow)
        endHop();

    return columns;
}

PlotRecorder::WaveColumns::WaveColumns (juce::int64 totalLengthToCover, int numColumns)
    : columns ((size_t) numColumns),
      totalLength (juce::jmax ((juce::int64) 1, totalLengthToCover)),
      columnEnd (totalLength / numColumns)
{
}

void PlotRecorder::WaveColumns::add (juce::int64 samplePosition, float sample)
{
    // Column c holds the samples from totalLength x c / numColumns on.
    const auto numColumns = (juce::int64) columns.size();

    // A loop, since audio shorter than the panel skips columns: 2 samples over 4 columns land in
    // columns 1 and 3, and the others keep hasSamples false. The last column takes whatever lies
    // beyond.
    while (samplePosition >= columnEnd && column < numColumns - 1)
        columnEnd = totalLength * (++column + 1) / numColumns;

    auto& extent = columns[(size_t) column];

    // The first sample sets both ends; starting from the default 0 would stretch a column of 0.2
    // to 0.4 down to 0.
    if (! extent.hasSamples)
    {
        extent = { sample, sample, true };
    }
    else
    {
        extent.low = juce::jmin (extent.low, sample);
        extent.high = juce::jmax (extent.high, sample);
    }

    peak = juce::jmax (peak, std::abs (sample));
}

PlotRecorder::PlotRecorder (int numChannelsToAdd, double rate, juce::int64 inputLengthToShow, juce::int64 totalLengthToShow,
                            float dryGainOfOutput)
    : numChannels (numChannelsToAdd),
      sampleRate (rate),
      inputLength (inputLengthToShow),
      totalLength (totalLengthToShow),
      dryGain (dryGainOfOutput),
      inputWave (totalLength, Plot::numColumns),
      outputWave (totalLength, Plot::numColumns),
      inputLevel (sampleRate, totalLength, Plot::numColumns),
      addedLevel (sampleRate, totalLength, Plot::numColumns)
{
}

void PlotRecorder::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    const auto finite = [] (float sample) { return std::isfinite (sample) ? sample : 0.0f; };

    for (int i = 0; i < output.getNumSamples(); ++i, ++position)
    {
        // Past the input's end its samples count as 0 and its wave gets none, but both levels are
        // still fed, so they stay in step.
        const auto fromInput = position < inputLength;
        double inputPower = 0.0, addedPower = 0.0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto in = fromInput ? finite (input.getSample (channel, i)) : 0.0f;
            const auto out = finite (output.getSample (channel, i));

            if (fromInput)
                inputWave.add (position, in);

            outputWave.add (position, out);
            inputPower += juce::square ((double) in);
            addedPower += juce::square ((double) out - (double) (dryGain * in));
        }

        inputLevel.add (inputPower / numChannels);
        addedLevel.add (addedPower / numChannels);
    }
}

PlotData PlotRecorder::finish()
{
    PlotData data;
    data.sampleRate = sampleRate;
    data.inputLength = inputLength;
    data.totalLength = totalLength;
    data.inputWave = inputWave.columns;
    data.outputWave = outputWave.columns;
    data.inputPeak = inputWave.peak;
    data.outputPeak = outputWave.peak;
    data.inputLevel = inputLevel.finish();
    data.addedLevel = addedLevel.finish();
    return data;
}
