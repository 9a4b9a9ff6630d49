#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "state/StateBlob.h"
#include "dsp/ChainLimits.h"
#include "editor/WindowManagerAtoms.h"
#include "parameters/ParameterTable.h"
#include "dsp/EmbeddedImpulseResponse.h"

namespace
{
    constexpr size_t convolverPartitionSize = 2048;
    constexpr float convolutionScale = 0.125f;
    constexpr float noiseScale = 0.5f;

    // The block the chain is ready for before a host announces one, and the most it
    // sets aside for however large a block a host announces; longer blocks are
    // processed in pieces of that size.
    constexpr int defaultMaxBlockSize = 1024;
    constexpr int largestPreparedBlockSize = 16384;
    constexpr int maxChainChannels = 2;

    // The largest host block the convolver makes its first partition. Hosts often
    // split the block they announced (at automation points, loop ends), and every
    // call that ends inside a first partition transforms it again, so a very long
    // first partition would make those calls expensive; beyond this size a longer
    // one saves little.
    constexpr int largestConvolverHostBlock = 1024;

    // JUCE's window system looks the window-manager atoms up when a host first
    // starts it (a VST3 host when it makes the factory, an LV2 instance when its
    // message thread starts), before any editor exists: they are made while the
    // binary is loaded.
    [[maybe_unused]] const bool windowManagerAtomsExist = (WindowManagerAtoms::makeSureTheyExist(), true);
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
    dryBuffer.setSize (maxChainChannels, defaultMaxBlockSize);
    loadImpulseResponse();

    const auto flagChange = [this] { parametersChanged = true; };

    for (const auto& entry : ParameterTable::entries)
        addParameter (ParameterTable::create (entry, flagChange).release());

    attackParam   = parameterAt<CustomAudioParameterFloat>     (ParameterTable::attack);
    releaseParam  = parameterAt<CustomAudioParameterFloat>     (ParameterTable::release);
    lpPreParam    = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::lpPre);
    lpPostParam   = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::lpPost);
    hpPostParam   = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::hpPost);
    roomSizeParam = parameterAt<CustomAudioParameterFloat>     (ParameterTable::roomSize);
    dampingParam  = parameterAt<CustomAudioParameterFloat>     (ParameterTable::damping);
    mixParam      = parameterAt<CustomAudioParameterFloat>     (ParameterTable::mix);
    widthParam    = parameterAt<CustomAudioParameterFloat>     (ParameterTable::width);
    panParam      = parameterAt<CustomAudioParameterFloat>     (ParameterTable::pan);
    wetParam      = parameterAt<CustomAudioParameterFloat>     (ParameterTable::wet);
    gainParam     = parameterAt<CustomAudioParameterFloat>     (ParameterTable::gain);

    envelopeNoise.attackCoefficient  = EnvelopeNoise::coefficientFor (ChainLimits::timeMs (*attackParam),  getSampleRate());
    envelopeNoise.releaseCoefficient = EnvelopeNoise::coefficientFor (ChainLimits::timeMs (*releaseParam), getSampleRate());
}

// Gives null for an index out of range, where JUCE's array returns a null pointer, and for a
// parameter of another type. The assertion reports this in debug builds only, and chainParameters
// dereferences the pointers unchecked, so the table and the requested types must agree.
template <typename ParameterType>
ParameterType* OndravellAudioProcessor::parameterAt (int hostIndex) const
{
    auto* parameter = dynamic_cast<ParameterType*> (getParameters()[hostIndex]);
    jassert (parameter != nullptr);
    return parameter;
}

OndravellAudioProcessor::~OndravellAudioProcessor() = default;

void OndravellAudioProcessor::loadImpulseResponse()
{
    // Without a readable response the convolver stays empty and the chain runs on silence.
    if (EmbeddedImpulseResponse::decode (irBuffer, impulseResponseSampleRate))
        convolver.init (convolverPartitionSize, irBuffer.getReadPointer (0), (size_t) irBuffer.getNumSamples());
}

//==============================================================================
const juce::String OndravellAudioProcessor::getName() const     { return "Ondravell"; }
bool OndravellAudioProcessor::acceptsMidi() const               { return false; }
bool OndravellAudioProcessor::producesMidi() const              { return false; }
bool OndravellAudioProcessor::hasEditor() const                 { return true; }
// JUCE asks for at least one program even from a plug-in without any, as some hosts cannot cope
// with zero; the other program functions are therefore empty.
int OndravellAudioProcessor::getNumPrograms()                   { return 1; }
int OndravellAudioProcessor::getCurrentProgram()                { return 0; }
void OndravellAudioProcessor::setCurrentProgram (int)           {}
const juce::String OndravellAudioProcessor::getProgramName (int) { return {}; }
void OndravellAudioProcessor::changeProgramName (int, const juce::String&) {}
// Nothing is freed here: the chain stays as it was last prepared.
void OndravellAudioProcessor::releaseResources()                {}

juce::AudioProcessorEditor* OndravellAudioProcessor::createEditor()
{
    // Comes before the editor is constructed, so that the atoms are there by the time it opens a
    // window. The caller owns the returned editor.
    WindowManagerAtoms::makeSureTheyExist();
    return new OndravellAudioProcessorEditor (*this);
}

bool OndravellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The chain handles mono to mono and stereo to stereo only.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Equality lets one test of the output cover both sides: mono to stereo fails the first
    // condition, and a pair of disabled buses passes it but fails the second.
    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void OndravellAudioProcessor::setNoiseSeed (juce::int64 seed)
{
    envelopeNoise.random.setSeed (seed);
}

//==============================================================================
void OndravellAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Every buffer the audio thread uses is sized here, off the audio thread; a host
    // block larger than announced is then processed in pieces rather than grow one.
    if (maximumExpectedSamplesPerBlock > 0)
    {
        dryBuffer.setSize (maxChainChannels, juce::jmin (maximumExpectedSamplesPerBlock, largestPreparedBlockSize));

        // Laying the response out again clears the convolver's history, so it happens
        // only when the block it is laid out for changes.
        const auto convolverBlockSize = juce::jmin (dryBuffer.getNumSamples(), largestConvolverHostBlock);

        if (convolverBlockSize != convolverLaidOutFor)
        {
            convolver.prepareForHostBlockSize ((size_t) convolverBlockSize);
            convolverLaidOutFor = convolverBlockSize;
        }
    }

    // A host that prepares at an unusable rate would leave the reverb with empty delay lines.
    if (! ChainLimits::isUsableSampleRate (sampleRate))
        return;

    updateFilters (sampleRate);

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverb.setParameters (reverbParams);
}

void OndravellAudioProcessor::updateFilters (double sampleRate)
{
    if (! ChainLimits::isUsableSampleRate (sampleRate))
        return;

    const auto lpPre  = ChainLimits::cutoff (*lpPreParam,  sampleRate);
    const auto lpPost = ChainLimits::cutoff (*lpPostParam, sampleRate);
    const auto hpPost = ChainLimits::cutoff (*hpPostParam, sampleRate);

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
    const auto sampleRate = ChainLimits::isUsableSampleRate (getSampleRate()) ? getSampleRate() : 0.0;

    envelopeNoise.attackCoefficient  = EnvelopeNoise::coefficientFor (ChainLimits::timeMs (*attackParam),  sampleRate);
    envelopeNoise.releaseCoefficient = EnvelopeNoise::coefficientFor (ChainLimits::timeMs (*releaseParam), sampleRate);

    updateFilters (sampleRate);

    const auto mix = ChainLimits::factor (*mixParam);
    reverbParams.damping  = ChainLimits::damping (*dampingParam);
    reverbParams.roomSize = ChainLimits::roomSize (*roomSizeParam);
    reverbParams.width    = ChainLimits::factor (*widthParam);
    reverbParams.dryLevel = 1.0f - mix;
    reverbParams.wetLevel = mix;
    reverb.setParameters (reverbParams);
}

//==============================================================================
double OndravellAudioProcessor::getTailLengthSeconds() const
{
    // Hosts ask before they prepare; the response's length is then counted at its own rate.
    const auto sampleRate = getSampleRate();
    return getTailLengthSecondsAt (ChainLimits::isUsableSampleRate (sampleRate) ? sampleRate : impulseResponseSampleRate);
}

double OndravellAudioProcessor::getTailLengthSecondsAt (double sampleRate) const
{
    return ChainLimits::tailSeconds (irBuffer.getNumSamples(), sampleRate,
                                     ChainLimits::timeMs (*releaseParam),
                                     ChainLimits::roomSize (*roomSizeParam),
                                     ChainLimits::factor (*mixParam));
}

float OndravellAudioProcessor::getDryGain() const noexcept
{
    const auto wet = ChainLimits::factor (*wetParam);
    return (1.0f - wet) * juce::Decibels::decibelsToGain (ChainLimits::gainDecibels (*gainParam));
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

    if (numSamples == 0 || ins == 0)
        return;

    Channels channels { buffer.getWritePointer (0),
                        ins >= 2 ? buffer.getWritePointer (1) : nullptr,
                        outs >= 2 && ins >= 2 };

    const auto gain = juce::Decibels::decibelsToGain (ChainLimits::gainDecibels (*gainParam));
    const auto pieceSize = dryBuffer.getNumSamples();

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const auto length = juce::jmin (pieceSize, numSamples - start);
        const Channels piece { channels.left + start,
                               channels.right != nullptr ? channels.right + start : nullptr,
                               channels.stereoOut };

        takeInput (piece, length);
        convolveFirstChannel (piece.left, length);
        replaceWithEnvelopeNoise (piece, length);
        bandLimitAndReverberate (piece, length, outs);
        blendWithDryAndApplyGain (piece, length, gain);
    }
}

void OndravellAudioProcessor::takeInput (const Channels& channels, int numSamples) noexcept
{
    // Samples that are not finite count as silence in both paths: passed on, they would
    // poison every recursive filter after us the way they would poison our own.
    ChainLimits::sanitiseInput (channels.left, numSamples);
    juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (0), channels.left, numSamples);

    if (channels.right != nullptr)
    {
        ChainLimits::sanitiseInput (channels.right, numSamples);
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (1), channels.right, numSamples);
    }
}

void OndravellAudioProcessor::convolveFirstChannel (float* left, int numSamples) noexcept
{
    convolver.process (left, left, (size_t) numSamples);
    juce::FloatVectorOperations::multiply (left, convolutionScale, numSamples);
    preLowPass.processSamples (left, numSamples);
}

void OndravellAudioProcessor::replaceWithEnvelopeNoise (const Channels& channels, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto noise = noiseScale * envelopeNoise.processSample (channels.left[i]);
        channels.left[i] = noise;

        if (channels.right != nullptr)
            channels.right[i] = noise;
    }
}

void OndravellAudioProcessor::bandLimitAndReverberate (const Channels& channels, int numSamples, int numOutputs) noexcept
{
    postLowPassL.processSamples (channels.left, numSamples);
    postHighPassL.processSamples (channels.left, numSamples);

    if (channels.right != nullptr)
    {
        postLowPassR.processSamples (channels.right, numSamples);
        postHighPassR.processSamples (channels.right, numSamples);
    }

    if (numOutputs == 1)
        reverb.processMono (channels.left, numSamples);
    else if (numOutputs == 2 && channels.right != nullptr)
        reverb.processStereo (channels.left, channels.right, numSamples);
}

void OndravellAudioProcessor::blendWithDryAndApplyGain (const Channels& channels, int numSamples, float gain) noexcept
{
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto wet = ChainLimits::factor (*wetParam);
        const auto pan = ChainLimits::factor (*panParam);

        channels.left[i] = (1.0f - pan) * (wet * channels.left[i]) + (1.0f - wet) * dryLeft[i];

        if (channels.stereoOut)
            channels.right[i] = (1.0f - wet) * dryRight[i] + (wet * channels.right[i]) * pan;
    }

    juce::FloatVectorOperations::multiply (channels.left, gain, numSamples);

    if (channels.stereoOut)
        juce::FloatVectorOperations::multiply (channels.right, gain, numSamples);
}

//==============================================================================
void OndravellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlob::write (getParameters(), destData);
}

void OndravellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Raised after all values are stored: if a block recomputes halfway through a restore, the
    // next one does so again with the complete set. Rejected data leaves the flag alone.
    if (StateBlob::restore (getParameters(), data, sizeInBytes))
        parametersChanged = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndravellAudioProcessor();
}
