#include "Plot.h"
#include "RenderError.h"

namespace
{
//==============================================================================
namespace Palette
{
    const juce::Colour background   { 0xffffffff };
    const juce::Colour panel        { 0xfff6f6f3 };
    const juce::Colour grid         { 0xffdcdcd6 };
    const juce::Colour zeroLine     { 0xffb4b4ac };
    const juce::Colour text         { 0xff22252a };
    const juce::Colour mutedText    { 0xff5f646b };
    const juce::Colour inputWave    { 0xff5d6d7e };
    const juce::Colour outputWave   { 0xff1f4e79 };
    const juce::Colour inputLevel   { 0xffc9d0d8 };
    const juce::Colour rattle       { 0xffd9782b };
    const juce::Colour marker       { 0xff9a3b3b };
}

constexpr float levelWindowSeconds = 0.010f;
constexpr float levelRangeDecibels = 96.0f;

//==============================================================================
/** DejaVu Sans loaded from its files, so that the picture does not depend on what a
    font lookup by family name finds; falls back to JUCE's default face without them. */
class Fonts
{
public:
    Fonts()
        : regularFace (load ("DejaVuSans.ttf")),
          boldFace (load ("DejaVuSans-Bold.ttf"))
    {
    }

    juce::Font regular (float size) const    { return make (regularFace, size, juce::Font::plain); }
    juce::Font bold (float size) const       { return make (boldFace != nullptr ? boldFace : regularFace, size, juce::Font::bold); }

private:
    static juce::Typeface::Ptr load (const juce::String& fileName)
    {
        juce::MemoryBlock data;

        if (! juce::File ("/usr/share/fonts/truetype/dejavu").getChildFile (fileName).loadFileAsData (data))
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    static juce::Font make (juce::Typeface::Ptr face, float size, int fallbackStyle)
    {
        return face != nullptr ? juce::Font (face).withHeight (size) : juce::Font (size, fallbackStyle);
    }

    juce::Typeface::Ptr regularFace, boldFace;
};

//==============================================================================
/** Maps seconds onto the horizontal pixel range shared by every panel. */
struct TimeAxis
{
    float left, right;
    double duration;

    float xFor (double seconds) const
    {
        return left + (right - left) * (float) (seconds / duration);
    }

    /** A round step that leaves at least minPixels between labelled ticks. */
    double tickStep (float minPixels) const
    {
        for (auto step : { 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
            if ((right - left) * (float) (step / duration) >= minPixels)
                return step;

        return 1800.0;
    }
};

juce::String secondsText (double seconds)
{
    // Up to two decimals, without trailing zeros.
    auto text = juce::String (seconds, 2);
    return text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

//==============================================================================
/** The smallest and largest sample, over all channels, under each pixel column. */
struct ColumnExtent
{
    float low = 0.0f, high = 0.0f;
    bool hasSamples = false;
};

std::vector<ColumnExtent> waveformColumns (const juce::AudioBuffer<float>& buffer, int numColumns, juce::int64 totalSamples)
{
    std::vector<ColumnExtent> columns ((size_t) numColumns);

    for (int column = 0; column < numColumns; ++column)
    {
        const auto start = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), totalSamples * column / numColumns);
        const auto end   = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), totalSamples * (column + 1) / numColumns);

        if (end <= start)
            continue;

        auto& extent = columns[(size_t) column];
        extent.hasSamples = true;
        extent.low = std::numeric_limits<float>::max();
        extent.high = std::numeric_limits<float>::lowest();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel, start), end - start);
            extent.low = juce::jmin (extent.low, range.getStart());
            extent.high = juce::jmax (extent.high, range.getEnd());
        }
    }

    return columns;
}

/** The short-term level in dBFS under each pixel column: the loudest 10 ms RMS
    window, over the channels' mean power, that starts within the column. The signal
    is given sample by sample as the mean square over its channels. */
std::vector<float> levelColumns (const std::function<double (int)>& meanSquareAt, juce::int64 totalSamples,
                                 double sampleRate, int numColumns)
{
    const auto hop = juce::jmax (1, juce::roundToInt (sampleRate * 0.001));
    const auto numHops = (int) ((totalSamples + hop - 1) / hop);
    const auto hopsPerWindow = juce::jmax (1, juce::roundToInt (levelWindowSeconds * sampleRate / hop));

    std::vector<double> hopEnergy ((size_t) numHops, 0.0);

    for (juce::int64 i = 0; i < totalSamples; ++i)
        hopEnergy[(size_t) (i / hop)] += meanSquareAt ((int) i);

    std::vector<float> windowLevel ((size_t) numHops);
    double sum = 0.0;

    for (int k = 0; k < numHops + hopsPerWindow; ++k)
    {
        if (k < numHops)
            sum += hopEnergy[(size_t) k];

        if (k >= hopsPerWindow)
            sum -= hopEnergy[(size_t) (k - hopsPerWindow)];

        // The window ending at hop k is centred on hop k - hopsPerWindow / 2.
        const auto centre = k - hopsPerWindow / 2;

        if (centre >= 0 && centre < numHops)
            windowLevel[(size_t) centre] = juce::Decibels::gainToDecibels ((float) std::sqrt (juce::jmax (0.0, sum) / (hopsPerWindow * hop)), -200.0f);
    }

    std::vector<float> columns ((size_t) numColumns, -200.0f);

    for (int column = 0; column < numColumns; ++column)
    {
        const auto first = (int) ((juce::int64) numHops * column / numColumns);
        const auto last  = juce::jmax (first + 1, (int) ((juce::int64) numHops * (column + 1) / numColumns));

        for (int k = first; k < juce::jmin (last, numHops); ++k)
            columns[(size_t) column] = juce::jmax (columns[(size_t) column], windowLevel[(size_t) k]);
    }

    return columns;
}

//==============================================================================
class Painter
{
public:
    Painter (juce::Graphics& graphics, const PlotData& plotData)
        : g (graphics), data (plotData)
    {
    }

    void paint()
    {
        g.fillAll (Palette::background);

        const auto outputLength = (juce::int64) data.output.getNumSamples();
        const auto duration = juce::jmax (1.0e-3, (double) outputLength / data.sampleRate);
        inputEnd = (double) data.input.getNumSamples() / data.sampleRate;

        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) Plot::width, (float) Plot::height)
                              .withTrimmedLeft (96.0f).withTrimmedRight (36.0f)
                              .withTrimmedTop (116.0f).withTrimmedBottom (64.0f);
        axis = { area.getX(), area.getRight(), duration };

        paintHeading();

        auto remaining = area;
        const auto waveHeight = 230.0f;
        const auto gap = 44.0f;

        const auto inputPanel = remaining.removeFromTop (waveHeight);
        remaining.removeFromTop (gap);
        const auto outputPanel = remaining.removeFromTop (waveHeight);
        remaining.removeFromTop (gap);
        const auto levelPanel = remaining;

        numColumns = (int) area.getWidth();
        const auto peak = juce::jmax (1.0f, peakOf (data.input), peakOf (data.output));

        paintWaveformPanel (inputPanel, "Input" + nameSuffix (data.inputName), data.input, outputLength, peak, Palette::inputWave);
        paintWaveformPanel (outputPanel, "Output" + nameSuffix (data.outputName), data.output, outputLength, peak, Palette::outputWave);
        paintLevelPanel (levelPanel, outputLength);
        paintTimeLabels (levelPanel);
    }

private:
    static juce::String nameSuffix (const juce::String& name)
    {
        return name.isEmpty() ? juce::String() : ": " + name;
    }

    static float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        auto peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return peak;
    }

    void paintHeading()
    {
        g.setColour (Palette::text);
        g.setFont (fonts.bold (24.0f));
        g.drawText (data.title, juce::Rectangle<float> (axis.left, 18.0f, axis.right - axis.left, 30.0f), juce::Justification::centredLeft);

        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (15.0f));
        g.drawText (data.subtitle, juce::Rectangle<float> (axis.left, 50.0f, axis.right - axis.left, 22.0f), juce::Justification::centredLeft);
    }

    void paintPanelFrame (juce::Rectangle<float> panel, const juce::String& title)
    {
        g.setColour (Palette::panel);
        g.fillRect (panel);

        g.setColour (Palette::text);
        g.setFont (fonts.bold (16.0f));
        g.drawText (title, panel.withY (panel.getY() - 26.0f).withHeight (22.0f), juce::Justification::centredLeft);

        g.setColour (Palette::grid);
        const auto step = axis.tickStep (70.0f);

        for (auto t = step; t < axis.duration; t += step)
            g.drawVerticalLine (juce::roundToInt (axis.xFor (t)), panel.getY(), panel.getBottom());
    }

    void paintInputEnd (juce::Rectangle<float> panel)
    {
        if (inputEnd <= 0.0 || inputEnd >= axis.duration)
            return;

        const auto x = axis.xFor (inputEnd);
        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (Palette::marker.withAlpha (0.8f));
        g.drawDashedLine (juce::Line<float> (x, panel.getY(), x, panel.getBottom()), dashes, 2, 1.5f);
    }

    void paintYLabel (juce::Rectangle<float> panel, float y, const juce::String& text)
    {
        g.setColour (Palette::grid);
        g.drawHorizontalLine (juce::roundToInt (y), panel.getX(), panel.getRight());

        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));
        g.drawText (text, juce::Rectangle<float> (panel.getX() - 62.0f, y - 9.0f, 54.0f, 18.0f), juce::Justification::centredRight);
    }

    void paintYTitle (juce::Rectangle<float> panel, const juce::String& text)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));
        const auto centre = panel.getCentre().withX (22.0f);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (text, juce::Rectangle<float> (200.0f, 20.0f).withCentre (centre), juce::Justification::centred);
    }

    void paintWaveformPanel (juce::Rectangle<float> panel, const juce::String& title, const juce::AudioBuffer<float>& buffer,
                             juce::int64 totalSamples, float fullScale, juce::Colour colour)
    {
        paintPanelFrame (panel, title);

        const auto centre = panel.getCentreY();
        const auto halfHeight = panel.getHeight() * 0.5f - 4.0f;
        const auto yFor = [&] (float amplitude) { return centre - halfHeight * amplitude / fullScale; };

        // The amplitude scale is linear; its ticks are named by their level in dBFS.
        for (auto decibels : { 0.0f, -6.0f, -12.0f })
        {
            const auto amplitude = juce::Decibels::decibelsToGain (decibels);
            const auto text = juce::String (juce::roundToInt (decibels));
            paintYLabel (panel, yFor (amplitude), text);
            paintYLabel (panel, yFor (-amplitude), text);
        }

        if (fullScale > 1.0f)
            paintYLabel (panel, yFor (fullScale), "+" + juce::String (juce::Decibels::gainToDecibels (fullScale), 1));

        paintYTitle (panel, "dBFS");

        g.setColour (Palette::zeroLine);
        g.drawHorizontalLine (juce::roundToInt (centre), panel.getX(), panel.getRight());

        g.setColour (colour);
        const auto columns = waveformColumns (buffer, numColumns, totalSamples);

        for (int column = 0; column < numColumns; ++column)
        {
            const auto& extent = columns[(size_t) column];

            if (! extent.hasSamples)
                continue;

            const auto top = yFor (extent.high);
            const auto bottom = yFor (extent.low);
            g.fillRect (juce::Rectangle<float> (panel.getX() + (float) column, top, 1.0f, juce::jmax (1.0f, bottom - top)));
        }

        paintInputEnd (panel);
    }

    void paintLevelPanel (juce::Rectangle<float> panel, juce::int64 totalSamples)
    {
        paintPanelFrame (panel, "Level, 10 ms RMS");

        const auto inputLength = data.input.getNumSamples();
        const auto numChannels = data.output.getNumChannels();

        const auto inputPower = [&] (int i)
        {
            if (i >= inputLength)
                return 0.0;

            double sum = 0.0;

            for (int channel = 0; channel < data.input.getNumChannels(); ++channel)
                sum += juce::square ((double) data.input.getSample (channel, i));

            return sum / data.input.getNumChannels();
        };

        const auto addedPower = [&] (int i)
        {
            double sum = 0.0;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto dry = i < inputLength ? data.dryGain * data.input.getSample (juce::jmin (channel, data.input.getNumChannels() - 1), i) : 0.0f;
                sum += juce::square ((double) (data.output.getSample (channel, i) - dry));
            }

            return sum / numChannels;
        };

        const auto inputLevels = levelColumns (inputPower, totalSamples, data.sampleRate, numColumns);
        const auto addedLevels = levelColumns (addedPower, totalSamples, data.sampleRate, numColumns);

        const auto loudest = juce::jmax (*std::max_element (inputLevels.begin(), inputLevels.end()),
                                         *std::max_element (addedLevels.begin(), addedLevels.end()));
        const auto top = juce::jmax (0.0f, std::ceil (loudest / 12.0f) * 12.0f);
        const auto bottom = top - levelRangeDecibels;
        const auto yFor = [&] (float decibels)
        {
            return juce::jmap (juce::jlimit (bottom, top, decibels), bottom, top, panel.getBottom(), panel.getY());
        };

        for (auto decibels = top; decibels >= bottom; decibels -= 12.0f)
            paintYLabel (panel, yFor (decibels), juce::String (juce::roundToInt (decibels)));

        paintYTitle (panel, "dBFS");

        const auto curve = [&] (const std::vector<float>& levels, bool closed)
        {
            juce::Path path;
            path.startNewSubPath (panel.getX(), closed ? panel.getBottom() : yFor (levels.front()));

            for (int column = 0; column < numColumns; ++column)
                path.lineTo (panel.getX() + (float) column + 0.5f, yFor (levels[(size_t) column]));

            if (closed)
            {
                path.lineTo (panel.getRight(), panel.getBottom());
                path.closeSubPath();
            }

            return path;
        };

        g.setColour (Palette::inputLevel);
        g.fillPath (curve (inputLevels, true));

        g.setColour (Palette::rattle);
        g.strokePath (curve (addedLevels, false), juce::PathStrokeType (2.0f));

        paintInputEnd (panel);
        paintLegend (panel);
    }

    void paintLegend (juce::Rectangle<float> panel)
    {
        struct Entry { juce::Colour colour; juce::String text; };
        const Entry entries[] = { { Palette::inputLevel, "input" },
                                  { Palette::rattle, "added by Ondravell (output minus dry input)" },
                                  { Palette::marker, "end of input" } };

        g.setFont (fonts.regular (13.0f));
        auto x = panel.getRight();

        for (int i = (int) std::size (entries); --i >= 0;)
        {
            const auto textWidth = (float) fonts.regular (13.0f).getStringWidth (entries[i].text) + 4.0f;
            x -= textWidth;
            const auto y = panel.getY() - 22.0f;

            g.setColour (Palette::mutedText);
            g.drawText (entries[i].text, juce::Rectangle<float> (x, y, textWidth, 18.0f), juce::Justification::centredLeft);

            x -= 20.0f;
            g.setColour (entries[i].colour);
            g.fillRect (juce::Rectangle<float> (x, y + 4.0f, 14.0f, 10.0f));
            x -= 18.0f;
        }
    }

    void paintTimeLabels (juce::Rectangle<float> lowestPanel)
    {
        g.setColour (Palette::mutedText);
        g.setFont (fonts.regular (13.0f));

        const auto step = axis.tickStep (70.0f);

        for (auto t = 0.0; t <= axis.duration + 1.0e-9; t += step)
        {
            const auto x = axis.xFor (t);
            g.drawVerticalLine (juce::roundToInt (x), lowestPanel.getBottom(), lowestPanel.getBottom() + 5.0f);
            g.drawText (secondsText (t), juce::Rectangle<float> (x - 30.0f, lowestPanel.getBottom() + 7.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
        }

        g.drawText ("time (s)", juce::Rectangle<float> (axis.left, lowestPanel.getBottom() + 30.0f, axis.right - axis.left, 20.0f),
                    juce::Justification::centred);
    }

    juce::Graphics& g;
    const PlotData& data;
    Fonts fonts;
    TimeAxis axis { 0.0f, 1.0f, 1.0 };
    double inputEnd = 0.0;
    int numColumns = 1;
};
}

//==============================================================================
juce::Image Plot::draw (const PlotData& data)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    Painter (g, data).paint();
    return image;
}

void Plot::writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, encoded))
        throw RenderError ("cannot encode the picture as PNG");

    if (! file.replaceWithData (encoded.getData(), encoded.getDataSize()))
        throw RenderError ("cannot write " + file.getFullPathName());
}
