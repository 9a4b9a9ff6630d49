#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "StateBlob.h"

#include <BinaryData.h>

namespace
{
    constexpr size_t convolverPartitionSize = 2048;
    constexpr float convolutionScale = 0.125f;
    constexpr float noiseScale = 0.5f;

    // Above this fraction of the sample rate a low- or high-pass design stops being
    // meaningful (and the three frequency parameters reach 20 kHz, past Nyquist at 32 kHz).
    constexpr double maxCutoffOverSampleRate = 0.49;

    // Well above any rate a host runs at; the reverb sizes its delay lines from the
    // rate, so an absurd one would make prepareToPlay allocate without bound.
    constexpr double maxSampleRate = 1.0e6;

    /** False for rates no chain stage can be designed for: zero, negative, NaN,
        infinite or absurdly high ones, which some hosts pass while setting up. */
    bool isUsableSampleRate (double sampleRate) noexcept
    {
        return sampleRate > 0.0 && sampleRate <= maxSampleRate;
    }

    /** A linear parameter's value as the chain may use it: the parameter itself keeps
        whatever the host, a text or a saved state gave it, but a coefficient built
        from a value outside its range can make the chain blow up. */
    float readLimited (const CustomAudioParameterFloat& parameter) noexcept
    {
        const auto plain = parameter.value.get();

        if (std::isnan (plain))
            return parameter.defaultValue;

        return juce::jlimit (parameter.range.start, parameter.range.end, plain);
    }

    /** The output gain may still fall below the range towards silence, but not rise above it. */
    float readGainDecibels (const CustomAudioParameterFloat& parameter) noexcept
    {
        const auto plain = parameter.value.get();

        if (std::isnan (plain))
            return parameter.defaultValue;

        return juce::jmin (plain, parameter.range.end);
    }

    double readCutoff (const CustomAudioParameterDoubleLog& parameter, double sampleRate) noexcept
    {
        // The class keeps its value inside the range; this also holds for a value
        // stored into the atomic directly.
        auto plain = parameter.value.get();

        if (! std::isfinite (plain))
            plain = parameter.defaultValue;

        return juce::jmin (parameter.limitToRange (plain), sampleRate * maxCutoffOverSampleRate);
    }
}

//==============================================================================
OndravellAudioProcessor::OndravellAudioProcessor()
    : OndravellAudioProcessor (PartitionedConvolver::Layout::nonUniform)
{
}

OndravellAudioProcessor::OndravellAudioProcessor (PartitionedConvolver::Layout convolverLayout)
    // JUCE's default constructor declares the stereo buses but leaves them disabled, which
    // would leave a processor driven without a wrapper (the offline renderer, tests) silent.
    : juce::AudioProcessor (BusesProperties().withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      convolver (convolverLayout)
{
    loadImpulseResponse();

    const auto flagChange = [this] { parametersChanged = true; };

    const auto addFloat = [&] (CustomAudioParameterFloat*& member, const char* id, const char* name,
                               float minValue, float maxValue, float defaultValue, float initialValue, const char* label)
    {
        member = new CustomAudioParameterFloat (id, name, minValue, maxValue, defaultValue, initialValue, flagChange, label);
        addParameter (member);
    };

    const auto addLog = [&] (CustomAudioParameterDoubleLog*& member, const char* id, const char* name, double defaultValue)
    {
        member = new CustomAudioParameterDoubleLog (id, name, 10.0, 20000.0, defaultValue, defaultValue, flagChange, "Hz");
        addParameter (member);
    };

    addFloat (attackParam,   "ATTACK",    "Attack",    0.01f,   100.0f, 8.0f,  8.0f,  "ms");
    addFloat (releaseParam,  "RELEASE",   "Release",   0.01f,  1000.0f, 80.0f, 80.0f, "ms");
    addLog   (lpPreParam,    "LP_PRE",    "LP Pre",    100.0);
    addLog   (lpPostParam,   "LP_POST",   "LP Post",   7000.0);
    addLog   (hpPostParam,   "HP_POST",   "HP Post",   450.0);
    addFloat (roomSizeParam, "ROOM_SIZE", "Room Size", 0.0f,     1.0f, 0.0f,  0.0f,  "%");
    addFloat (dampingParam,  "DAMPING",   "Damping",   0.0f,     1.0f, 1.0f,  1.0f,  "%");
    addFloat (mixParam,      "MIX",       "Mix",       0.0f,     1.0f, 0.1f,  0.1f,  "%");
    addFloat (widthParam,    "WIDTH",     "Width",     0.0f,     1.0f, 0.0f,  0.0f,  "%");
    addFloat (panParam,      "PAN",       "Pan",       0.0f,     1.0f, 0.5f,  0.5f,  "");
    addFloat (wetParam,      "WET",       "Dry/Wet",   0.0f,     1.0f, 0.1f,  0.1f,  "%");
    addFloat (gainParam,     "GAIN",      "Gain",    -12.0f,    12.0f, 0.0f,  1.0f,  "dB");

    envelopeNoise.attackCoefficient  = EnvelopeNoise::coefficientFor (8.0f,  getSampleRate());
    envelopeNoise.releaseCoefficient = EnvelopeNoise::coefficientFor (80.0f, getSampleRate());
}

OndravellAudioProcessor::~OndravellAudioProcessor() = default;

void OndravellAudioProcessor::loadImpulseResponse()
{
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::MemoryInputStream (BinaryData::Snare03_A_wav,
                                                                                                             (size_t) BinaryData::Snare03_A_wavSize,
                                                                                                             false),
                                                                                 true));
    // Without a readable response the convolver stays empty and the chain runs on silence.
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0)
        return;

    const auto numFrames = (int) reader->lengthInSamples;
    irBuffer.setSize ((int) reader->numChannels, numFrames);
    reader->read (&irBuffer, 0, numFrames, 0, true, true);
    convolver.init (convolverPartitionSize, irBuffer.getReadPointer (0), (size_t) numFrames);
}

//==============================================================================
const juce::String OndravellAudioProcessor::getName() const     { return "Ondravell"; }
double OndravellAudioProcessor::getTailLengthSeconds() const    { return 0.0; }
bool OndravellAudioProcessor::acceptsMidi() const               { return false; }
bool OndravellAudioProcessor::producesMidi() const              { return false; }
bool OndravellAudioProcessor::hasEditor() const                 { return true; }
int OndravellAudioProcessor::getNumPrograms()                   { return 1; }
int OndravellAudioProcessor::getCurrentProgram()                { return 0; }
void OndravellAudioProcessor::setCurrentProgram (int)           {}
const juce::String OndravellAudioProcessor::getProgramName (int) { return {}; }
void OndravellAudioProcessor::changeProgramName (int, const juce::String&) {}
void OndravellAudioProcessor::releaseResources()                {}

juce::AudioProcessorEditor* OndravellAudioProcessor::createEditor()
{
    return new OndravellAudioProcessorEditor (*this);
}

bool OndravellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The chain handles mono to mono and stereo to stereo only.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void OndravellAudioProcessor::setNoiseSeed (juce::int64 seed)
{
    envelopeNoise.random.setSeed (seed);
}

//==============================================================================
void OndravellAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A host that prepares at a rate of zero would leave the reverb with empty delay lines.
    if (! isUsableSampleRate (sampleRate))
        return;

    updateFilters (sampleRate);

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverb.setParameters (reverbParams);
}

void OndravellAudioProcessor::updateFilters (double sampleRate)
{
    if (! isUsableSampleRate (sampleRate))
        return;

    const auto lpPre  = readCutoff (*lpPreParam,  sampleRate);
    const auto lpPost = readCutoff (*lpPostParam, sampleRate);
    const auto hpPost = readCutoff (*hpPostParam, sampleRate);

    preLowPass.setCoefficients    (juce::IIRCoefficients::makeLowPass  (sampleRate, lpPre));
    postLowPassL.setCoefficients  (juce::IIRCoefficients::makeLowPass  (sampleRate, lpPost));
    postHighPassL.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, hpPost));
    postLowPassR.setCoefficients  (juce::IIRCoefficients::makeLowPass  (sampleRate, lpPost));
    postHighPassR.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, hpPost));
}

void OndravellAudioProcessor::updateCoefficients()
{
    // Until a host has given a usable rate the envelope runs unsmoothed and the
    // filters keep their coefficients.
    const auto sampleRate = isUsableSampleRate (getSampleRate()) ? getSampleRate() : 0.0;

    envelopeNoise.attackCoefficient  = EnvelopeNoise::coefficientFor (readLimited (*attackParam),  sampleRate);
    envelopeNoise.releaseCoefficient = EnvelopeNoise::coefficientFor (readLimited (*releaseParam), sampleRate);

    updateFilters (sampleRate);

    const auto mix = readLimited (*mixParam);
    reverbParams.damping  = readLimited (*dampingParam);
    reverbParams.roomSize = readLimited (*roomSizeParam);
    reverbParams.width    = readLimited (*widthParam);
    reverbParams.dryLevel = 1.0f - mix;
    reverbParams.wetLevel = mix;
    reverb.setParameters (reverbParams);
}

//==============================================================================
void OndravellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto ins  = juce::jmin (getTotalNumInputChannels(),  numChannels);
    const auto outs = juce::jmin (getTotalNumOutputChannels(), numChannels);

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (parametersChanged.exchange (false))
        updateCoefficients();

    dryBuffer.setSize (numChannels, numSamples, false, false, true);

    if (numSamples == 0 || ins == 0)
        return;

    dryBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);

    if (ins == 2)
        dryBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);

    auto* left = buffer.getWritePointer (0);
    auto* right = ins == 2 ? buffer.getWritePointer (1) : nullptr;

    convolver.process (left, left, (size_t) numSamples);
    buffer.applyGain (convolutionScale);
    preLowPass.processSamples (left, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto noise = noiseScale * envelopeNoise.processSample (left[i]);
        left[i] = noise;

        if (right != nullptr)
            right[i] = noise;
    }

    postLowPassL.processSamples (left, numSamples);
    postHighPassL.processSamples (left, numSamples);

    if (right != nullptr)
    {
        postLowPassR.processSamples (right, numSamples);
        postHighPassR.processSamples (right, numSamples);
    }

    if (outs == 1)
        reverb.processMono (left, numSamples);
    else if (outs == 2 && right != nullptr)
        reverb.processStereo (left, right, numSamples);

    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = ins == 2 ? dryBuffer.getReadPointer (1) : nullptr;
    const auto mixRight = outs == 2 && right != nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto wet = readLimited (*wetParam);
        const auto pan = readLimited (*panParam);

        left[i] = (1.0f - pan) * (wet * left[i]) + (1.0f - wet) * dryLeft[i];

        if (mixRight)
            right[i] = (1.0f - wet) * dryRight[i] + (wet * right[i]) * pan;
    }

    const auto gain = juce::Decibels::decibelsToGain (readGainDecibels (*gainParam));
    buffer.applyGain (0, 0, numSamples, gain);

    if (outs == 2)
        buffer.applyGain (1, 0, numSamples, gain);
}

//==============================================================================
void OndravellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlob::write (getParameters(), destData);
}

void OndravellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (StateBlob::restore (getParameters(), data, sizeInBytes))
        parametersChanged = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndravellAudioProcessor();
}
