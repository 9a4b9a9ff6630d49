#include "PluginProcessor.h"
#include "EmbeddedImpulseResponse.h"
#include "editor/PluginEditor.h"
#include "state/StateBlob.h"
#include "parameters/ParameterTable.h"

//==============================================================================
OndravellAudioProcessor::OndravellAudioProcessor()
    // JUCE's default constructor declares the stereo buses but leaves them disabled, which
    // would leave a processor driven without a wrapper (the offline renderer, tests) silent.
    : OndravellProcessorBase (BusesProperties().withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      chain (chain::EmbeddedImpulseResponse::decode())
{
}

bool OndravellAudioProcessor::addParameters()
{
    const auto flagChange = [this] { parametersChanged = true; };

    for (const auto& entry : ParameterTable::entries)
        addParameter (ParameterTable::create (entry, flagChange).release());

    return true;
}

template <typename ParameterType>
ParameterType* OndravellAudioProcessor::parameterAt (int hostIndex) const
{
    auto* parameter = dynamic_cast<ParameterType*> (getParameters()[hostIndex]);
    jassert (parameter != nullptr);
    return parameter;
}

OndravellAudioProcessor::~OndravellAudioProcessor() = default;

RattleChain::Settings OndravellAudioProcessor::getChainSettings() const noexcept
{
    return ChainLimits::settings (getParameters());
}

RattleChain::Blend OndravellAudioProcessor::getChainBlend() const noexcept
{
    return ChainLimits::blend (getParameters());
}

//==============================================================================
std::unique_ptr<OndravellProcessorBase> OndravellProcessorBase::create()
{
    return std::make_unique<OndravellAudioProcessor>();
}

float OndravellProcessorBase::getDryFactor() const noexcept
{
    // The one class derived from this one (its constructor is that class's alone).
    return static_cast<const OndravellAudioProcessor&> (*this).getChainBlend().dryGain();
}

//==============================================================================
const juce::String OndravellAudioProcessor::getName() const     { return "Ondravell"; }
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
    chain.setNoiseSeed (seed);
}

//==============================================================================
void OndravellAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    // The layouts the processor takes have at most two channels.
    bypassCrossfade.prepare (sampleRate, maximumExpectedSamplesPerBlock, 2);
}

void OndravellAudioProcessor::reset()
{
    // Hosts reset when processing stops; when it starts again, the blend, the cut-offs and
    // the bypass take what they are handed at once rather than move from where they stopped.
    chain.startAtTargets();
    bypassCrossfade.startAtTarget();
}

double OndravellAudioProcessor::getTailLengthSeconds() const
{
    // Hosts ask before they prepare; the response's length is then counted at its own rate.
    const auto sampleRate = getSampleRate();
    return getTailLengthSecondsAt (RattleChain::isUsableSampleRate (sampleRate) ? sampleRate
                                                                                : chain.getImpulseResponseSampleRate());
}

double OndravellAudioProcessor::getTailLengthSecondsAt (double sampleRate) const
{
    return chain.getTailSeconds (getChainSettings(), sampleRate);
}

//==============================================================================
void OndravellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    bypassCrossfade.process (buffer, getTotalNumInputChannels(), false, [this] (auto& block) { processWithChain (block); });
}

void OndravellAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    bypassCrossfade.process (buffer, getTotalNumInputChannels(), true, [this] (auto& block) { processWithChain (block); });
}

void OndravellAudioProcessor::processWithChain (juce::AudioBuffer<float>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto ins  = juce::jmin (getTotalNumInputChannels(),  numChannels);
    const auto outs = juce::jmin (getTotalNumOutputChannels(), numChannels);

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (parametersChanged.exchange (false))
        chain.set (getChainSettings());

    if (numSamples == 0 || ins == 0)
        return;

    // WET, PAN and GAIN need no recompute: every block hands them over, and the chain
    // ramps to them.
    chain.setBlend (getChainBlend());
    chain.process ({ buffer.getWritePointer (0), ins >= 2 ? buffer.getWritePointer (1) : nullptr, outs }, numSamples);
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
