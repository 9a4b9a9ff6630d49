/*
    rattle-measure: what a render added to its input, in numbers and as a picture.

        rattle-measure [--plot FILE.png --title TEXT] INPUT [NAME STATE RENDERED]...

    For each render of INPUT (ondravell-render's output, with the saved state it
    was rendered with, so that the untouched input it carries can be taken out)
    it prints one tab-separated line:

        name  peak-under-dB  rms-under-dB  hang-ms  centroid-Hz  fill-%

    peak-under   the loudest 10 ms level of the added part, against the loudest of the input
    rms-under    the added part's level over the whole input, against the input's
    hang         from the start of the last hit, how long until the added part is for good
                 more than 20 dB under its loudest in that hit's first 100 ms (a hit is a
                 sudden rise of the input's level; see lastHitOnset)
    centroid     where the added part's spectrum sits (power-weighted mean frequency)
    fill         the share of the input's length in which the added part is within
                 20 dB of its peak: how much of the gaps between hits the rattle fills

    --plot draws the added part's 10 ms level over time, every render on one axis.
*/

#include "AudioFiles.h"
#include "DejaVuFonts.h"
#include "plugin/PluginProcessor.h"
#include "RenderError.h"

#include <fftw3.h>

#include <iostream>

namespace
{
    constexpr double hopSeconds = 0.001;
    constexpr double windowSeconds = 0.010;
    constexpr float floorDecibels = -160.0f;

    // How far under its peak the rattle after the last hit counts as gone.
    constexpr float hangDecibels = 20.0f;

    // What counts as a hit in the input: a rise of more than hitRiseDecibels within
    // hitRiseSeconds, to within hitLevelDecibels of the input's loudest. A stick on a
    // drum raises the 10 ms level by 20 dB and more within a few milliseconds; a ring's
    // swells take tens of milliseconds for a few decibels.
    constexpr float hitRiseDecibels = 12.0f;
    constexpr double hitRiseSeconds = 0.010;
    constexpr float hitLevelDecibels = 24.0f;

    /** Short-term levels in dBFS, one per millisecond: the mean square over all
        channels in a 10 ms window centred on each hop. */
    std::vector<float> levels (const juce::AudioBuffer<float>& signal, double sampleRate)
    {
        const auto hop = juce::jmax (1, juce::roundToInt (sampleRate * hopSeconds));
        const auto hopsPerWindow = juce::jmax (1, juce::roundToInt (windowSeconds / hopSeconds));
        const auto numHops = (signal.getNumSamples() + hop - 1) / hop;

        std::vector<double> hopEnergy ((size_t) numHops, 0.0);

        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                hopEnergy[(size_t) (i / hop)] += juce::square ((double) signal.getSample (ch, i)) / signal.getNumChannels();

        std::vector<float> result ((size_t) numHops, floorDecibels);

        for (int h = 0; h < numHops; ++h)
        {
            double energy = 0.0;

            for (int k = h - hopsPerWindow / 2; k < h - hopsPerWindow / 2 + hopsPerWindow; ++k)
                if (k >= 0 && k < numHops)
                    energy += hopEnergy[(size_t) k];

            const auto meanSquare = energy / (hopsPerWindow * hop);
            result[(size_t) h] = meanSquare > 0.0 ? juce::jmax (floorDecibels, (float) (10.0 * std::log10 (meanSquare))) : floorDecibels;
        }

        return result;
    }

    /** Where the input's last hit starts: the last hop at which its level rises by more
        than hitRiseDecibels within hitRiseSeconds, to within hitLevelDecibels of the
        input's peak. Before the input there is silence, so a file that starts with a hit
        has its onset at 0.

        A hit is a sudden rise. A level that merely crosses a threshold on its way up is
        not one: a drum's own ring swells and sags by a few decibels as it decays (the
        recorded hard snare's low end swells back by 4-6 dB at about 100 and 200 ms, and
        its level wavers across 24 dB under its peak at 120 ms), and taking such a swell
        for a hit would measure the hang from the middle of the ring, against whatever the
        rattle reached after it, rather than from the stick. */
    size_t lastHitOnset (const std::vector<float>& inputLevels, float inputPeak)
    {
        const auto riseHops = juce::jmax (1, juce::roundToInt (hitRiseSeconds / hopSeconds));
        const auto levelBefore = [&] (size_t h, int back)
        {
            return (long) h - back >= 0 ? inputLevels[h - (size_t) back] : floorDecibels;
        };

        size_t lastOnset = 0;
        bool rising = false;

        for (size_t h = 0; h < inputLevels.size(); ++h)
        {
            auto lowest = inputLevels[h];

            for (int back = 1; back <= riseHops; ++back)
                lowest = juce::jmin (lowest, levelBefore (h, back));

            const auto isHit = inputLevels[h] >= inputPeak - hitLevelDecibels
                            && inputLevels[h] - lowest > hitRiseDecibels;

            // A rise spans several hops; its first one is the onset.
            if (isHit && ! rising)
                lastOnset = h;

            rising = isHit;
        }

        return lastOnset;
    }

    double rmsDecibels (const juce::AudioBuffer<float>& signal, int numSamples)
    {
        double energy = 0.0;

        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                energy += juce::square ((double) signal.getSample (ch, i));

        return 10.0 * std::log10 (juce::jmax (1.0e-30, energy / (numSamples * signal.getNumChannels())));
    }

    /** The power-weighted mean frequency of the signal's first channel, from Hann-windowed
        frames with half overlap. */
    double spectralCentroid (const juce::AudioBuffer<float>& signal, double sampleRate)
    {
        constexpr int frameSize = 4096;
        std::vector<float> frame (frameSize);
        std::vector<fftwf_complex> spectrum (frameSize / 2 + 1);
        auto* plan = fftwf_plan_dft_r2c_1d (frameSize, frame.data(), spectrum.data(), FFTW_ESTIMATE);

        std::vector<double> power (frameSize / 2 + 1, 0.0);
        const auto* samples = signal.getReadPointer (0);

        for (int start = 0; start < signal.getNumSamples(); start += frameSize / 2)
        {
            for (int i = 0; i < frameSize; ++i)
            {
                const auto window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / frameSize);
                frame[(size_t) i] = start + i < signal.getNumSamples() ? window * samples[start + i] : 0.0f;
            }

            fftwf_execute (plan);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] += juce::square ((double) spectrum[k][0]) + juce::square ((double) spectrum[k][1]);
        }

        fftwf_destroy_plan (plan);

        double weighted = 0.0, total = 0.0;

        for (size_t k = 0; k < power.size(); ++k)
        {
            weighted += power[k] * (double) k * sampleRate / frameSize;
            total += power[k];
        }

        return total > 0.0 ? weighted / total : 0.0;
    }

    //==============================================================================
    struct Measurement
    {
        juce::String name;
        std::vector<float> addedLevels;
        double peakUnder = 0.0, rmsUnder = 0.0, hangMs = 0.0, centroid = 0.0, fillPercent = 0.0;
    };

    Measurement measure (const juce::String& name, const AudioFileContents& input,
                         const juce::File& stateFile, const juce::File& renderedFile)
    {
        juce::MemoryBlock state;

        if (! stateFile.loadFileAsData (state))
            throw RenderError ("cannot read state file: " + stateFile.getFullPathName());

        OndravellAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto dryGain = processor.getChainBlend().dryGain();

        const auto rendered = readAudioFile (renderedFile);

        if (rendered.samples.getNumChannels() != input.samples.getNumChannels()
            || rendered.samples.getNumSamples() < input.samples.getNumSamples())
            throw RenderError ("not a render of the input: " + renderedFile.getFullPathName());

        // The render minus the untouched input it carries: what the chain added.
        auto added = rendered.samples;

        for (int ch = 0; ch < added.getNumChannels(); ++ch)
            added.addFrom (ch, 0, input.samples, ch, 0, input.samples.getNumSamples(), -dryGain);

        const auto inputLevels = levels (input.samples, input.sampleRate);
        Measurement m;
        m.name = name;
        m.addedLevels = levels (added, input.sampleRate);

        const auto inputPeak = *std::max_element (inputLevels.begin(), inputLevels.end());
        const auto addedPeak = *std::max_element (m.addedLevels.begin(), m.addedLevels.end());
        m.peakUnder = addedPeak - inputPeak;
        m.rmsUnder = rmsDecibels (added, input.samples.getNumSamples()) - rmsDecibels (input.samples, input.samples.getNumSamples());
        m.centroid = spectralCentroid (added, input.sampleRate);

        const auto lastOnset = lastHitOnset (inputLevels, inputPeak);

        const auto searchEnd = juce::jmin (m.addedLevels.size(), lastOnset + 100);
        const auto hitPeak = *std::max_element (m.addedLevels.begin() + (long) lastOnset, m.addedLevels.begin() + (long) searchEnd);
        size_t lastAbove = lastOnset;

        for (size_t h = lastOnset; h < m.addedLevels.size(); ++h)
            if (m.addedLevels[h] >= hitPeak - hangDecibels)
                lastAbove = h;

        m.hangMs = (double) (lastAbove - lastOnset) * hopSeconds * 1000.0;

        int filled = 0;

        for (size_t h = 0; h < inputLevels.size(); ++h)
            if (m.addedLevels[h] >= addedPeak - 20.0f)
                ++filled;

        m.fillPercent = 100.0 * filled / (double) inputLevels.size();
        return m;
    }

    //==============================================================================
    /** Every render's added level over time, on one axis, with a legend. */
    juce::Image drawCurves (const juce::Array<Measurement>& measurements, const juce::String& title, double seconds)
    {
        constexpr int width = 1400, height = 760;
        const juce::Colour background { 0xffffffff }, panel { 0xfff6f6f3 }, grid { 0xffdcdcd6 },
                           text { 0xff22252a }, mutedText { 0xff5f646b };
        const juce::uint32 colours[] = { 0xff1f77b4, 0xffff7f0e, 0xff2ca02c, 0xffd62728, 0xff9467bd, 0xff8c564b,
                                         0xffe377c2, 0xff7f7f7f, 0xffbcbd22, 0xff17becf, 0xff393b79, 0xff000000,
                                         0xffd4a017, 0xff843c39, 0xff5254a3, 0xff6b6ecf };

        DejaVuFonts fonts;
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (background);

        const auto area = juce::Rectangle<float> (96.0f, 80.0f, 960.0f, (float) height - 150.0f);
        g.setColour (panel);
        g.fillRect (area);

        g.setColour (text);
        g.setFont (fonts.bold (24.0f));
        g.drawText (title, juce::Rectangle<float> (area.getX(), 18.0f, (float) width - area.getX() - 36.0f, 30.0f), juce::Justification::centredLeft);

        constexpr float top = -12.0f, bottom = -96.0f;
        const auto xFor = [&] (double t) { return area.getX() + area.getWidth() * (float) (t / seconds); };
        const auto yFor = [&] (float dB) { return juce::jmap (juce::jlimit (bottom, top, dB), bottom, top, area.getBottom(), area.getY()); };

        g.setFont (fonts.regular (13.0f));

        for (auto dB = top; dB >= bottom; dB -= 12.0f)
        {
            g.setColour (grid);
            g.drawHorizontalLine (juce::roundToInt (yFor (dB)), area.getX(), area.getRight());
            g.setColour (mutedText);
            g.drawText (juce::String (juce::roundToInt (dB)), juce::Rectangle<float> (area.getX() - 62.0f, yFor (dB) - 9.0f, 54.0f, 18.0f),
                        juce::Justification::centredRight);
        }

        for (double t = 0.0; t <= seconds + 1.0e-9; t += 0.1)
        {
            g.setColour (grid);
            g.drawVerticalLine (juce::roundToInt (xFor (t)), area.getY(), area.getBottom());
            g.setColour (mutedText);
            g.drawText (juce::String (t, 1), juce::Rectangle<float> (xFor (t) - 30.0f, area.getBottom() + 6.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
        }

        g.drawText ("seconds after the hit", juce::Rectangle<float> (area.getX(), area.getBottom() + 28.0f, area.getWidth(), 20.0f),
                    juce::Justification::centred);

        {
            juce::Graphics::ScopedSaveState saved (g);
            const auto centre = area.getCentre().withX (26.0f);
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
            g.drawText ("rattle level, 10 ms RMS (dBFS)", juce::Rectangle<float> (300.0f, 20.0f).withCentre (centre), juce::Justification::centred);
        }

        auto legend = juce::Rectangle<float> (area.getRight() + 24.0f, area.getY(), (float) width - area.getRight() - 40.0f, area.getHeight());
        g.setFont (fonts.regular (15.0f));

        for (int i = 0; i < measurements.size(); ++i)
        {
            const auto colour = juce::Colour (colours[(size_t) i % std::size (colours)]);
            const auto& curve = measurements.getReference (i).addedLevels;
            juce::Path path;
            const auto numPoints = juce::jmin (curve.size(), (size_t) (seconds / hopSeconds));

            for (size_t h = 0; h < numPoints; ++h)
            {
                const juce::Point<float> point (xFor ((double) h * hopSeconds), yFor (curve[h]));

                if (h == 0)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);
            }

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (2.0f));

            auto row = legend.removeFromTop (26.0f);
            g.fillRect (row.removeFromLeft (24.0f).withSizeKeepingCentre (24.0f, 4.0f));
            g.setColour (text);
            g.drawText (measurements.getReference (i).name, row.withTrimmedLeft (8.0f), juce::Justification::centredLeft);
        }

        return image;
    }

    int run (const juce::StringArray& arguments)
    {
        juce::File plotFile;
        juce::String title = "The rattle each preset adds to one snare hit";
        double plotSeconds = 1.2;
        int next = 0;

        while (next < arguments.size() && arguments[next].startsWith ("--"))
        {
            const auto option = arguments[next++];

            if (next >= arguments.size())
                throw RenderError (option + " needs a value");

            if (option == "--plot")
                plotFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[next++]);
            else if (option == "--title")
                title = arguments[next++];
            else if (option == "--seconds")
                plotSeconds = arguments[next++].getDoubleValue();
            else
                throw RenderError ("unknown option " + option);
        }

        if (arguments.size() - next < 4 || (arguments.size() - next - 1) % 3 != 0)
            throw RenderError ("usage: rattle-measure [--plot FILE.png] [--title TEXT] [--seconds S] INPUT [NAME STATE RENDERED]...");

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto input = readAudioFile (cwd.getChildFile (arguments[next++]));
        juce::Array<Measurement> measurements;

        std::cout << "name\tpeak-under-dB\trms-under-dB\thang-ms\tcentroid-Hz\tfill-%\n";

        for (; next < arguments.size(); next += 3)
        {
            const auto m = measure (arguments[next], input, cwd.getChildFile (arguments[next + 1]), cwd.getChildFile (arguments[next + 2]));
            std::cout << m.name << '\t' << juce::String (m.peakUnder, 1) << '\t' << juce::String (m.rmsUnder, 1) << '\t'
                      << juce::roundToInt (m.hangMs) << '\t' << juce::roundToInt (m.centroid) << '\t'
                      << juce::String (m.fillPercent, 1) << '\n';
            measurements.add (m);
        }

        if (plotFile != juce::File())
        {
            juce::MemoryOutputStream png;

            if (! juce::PNGImageFormat().writeImageToStream (drawCurves (measurements, title, plotSeconds), png)
                || ! plotFile.replaceWithData (png.getData(), png.getDataSize()))
                throw RenderError ("cannot write " + plotFile.getFullPathName());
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
        return run (arguments);
    }
    catch (const std::exception& error)
    {
        std::cerr << "rattle-measure: " << error.what() << std::endl;
    }

    return 1;
}
