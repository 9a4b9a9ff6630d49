#include "RattleChain.h"
#include "ResponseInterpolation.h"
#include "ResponseRate.h"

#include <cmath>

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

    // Above this fraction of the sample rate a low- or high-pass design stops being
    // meaningful (and the three frequency parameters reach 20 kHz, past Nyquist at 32 kHz).
    constexpr double maxCutoffOverSampleRate = 0.49;

    constexpr double tailFloorDecibels = 100.0;

    // Hosts turn the tail into a sample count held in 32 bits; this keeps it there
    // at any usable rate, and is longer than any setting in reach of a knob needs.
    constexpr double maxTailSeconds = 600.0;
}

//==============================================================================
RattleChain::RattleChain (chain::ImpulseResponse response)
    : irBuffer (std::move (response.samples)),
      impulseResponseSampleRate (response.sampleRate)
{
    dryBuffer.setSize (maxChainChannels, defaultMaxBlockSize);
    baseRateBuffer.setSize (maxChainChannels, defaultMaxBlockSize);

    // Samples without a channel are no response either: the chain then runs on silence.
    if (irBuffer.getNumChannels() == 0)
        irBuffer.setSize (0, 0);

    if (irBuffer.getNumSamples() > 0)
        convolver.init (convolverPartitionSize, irBuffer.getReadPointer (0), (size_t) irBuffer.getNumSamples());
}

void RattleChain::prepare (double newSampleRate, int maximumBlockSize)
{
    // Every buffer the audio thread uses is sized here; a block larger than announced
    // is then processed in pieces rather than grow one.
    if (maximumBlockSize > 0)
    {
        dryBuffer.setSize (maxChainChannels, juce::jmin (maximumBlockSize, largestPreparedBlockSize));
        baseRateBuffer.setSize (maxChainChannels, dryBuffer.getNumSamples());

        // Laying the response out again clears the convolver's history, so it happens
        // only when the block it is laid out for changes.
        const auto convolverBlockSize = juce::jmin (dryBuffer.getNumSamples(), largestConvolverHostBlock);

        if (convolverBlockSize != convolverLaidOutFor)
        {
            convolver.prepareForHostBlockSize ((size_t) convolverBlockSize);
            convolverLaidOutFor = convolverBlockSize;
        }
    }

    // At an unusable rate the blend has no ramp: a change applies at once.
    const auto rampSamples = isUsableSampleRate (newSampleRate) ? (int) std::lround (newSampleRate * blendRampSeconds) : 0;

    for (auto* ramp : { &wetRamp, &panRamp, &gainRamp })
        ramp->reset (rampSamples);

    blendStartsAtTarget = filtersStartAtTarget = true;

    // Until a usable rate comes, the envelope runs unsmoothed and the filters and the
    // reverb keep what they had: the reverb would be left with empty delay lines.
    if (! isUsableSampleRate (newSampleRate))
    {
        sampleRate = 0.0;
        return;
    }

    sampleRate = newSampleRate;
    layOutResponseFor (chain::ResponseRate::interpolationFactorFor (sampleRate));
    updateFilters();

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverb.setParameters (reverbParams);
}

void RattleChain::layOutResponseFor (int factor)
{
    if (factor == responseFactor || irBuffer.getNumSamples() == 0)
        return;

    // The response runs as it does at the rate divided by factor: the same length in
    // seconds, the same spectrum in hertz, the same level. The partitions grow with it,
    // so the transforms per second, not their count per response, grow with the rate.
    const auto response = chain::interpolateResponse (irBuffer.getReadPointer (0), (size_t) irBuffer.getNumSamples(), factor);
    convolver.init (convolverPartitionSize * (size_t) factor, response.data(), response.size());

    responseFactor = factor;

    // The noise is made at the base rate and brought up to the full one.
    upsamplerL.prepare (factor);
    upsamplerR.prepare (factor);
    basePhase = 0;

    // The reverb runs at the full rate, and its combs' damping low-pass works per sample: at
    // a multiple of the rate it needs another factor to keep its corner where it was in
    // hertz. (The envelope's coefficients, for the base rate, follow with the next set().)
    reverbParams.damping = chain::FreeverbReverb::dampingAtRateMultiple (baseRateDamping, factor);
}

void RattleChain::set (const Settings& newSettings) noexcept
{
    settings = newSettings;

    envelopeNoise.attackCoefficient  = chain::EnvelopeNoise::coefficientFor (settings.attackMs,  getBaseRate());
    envelopeNoise.releaseCoefficient = chain::EnvelopeNoise::coefficientFor (settings.releaseMs, getBaseRate());

    updateFilters();

    baseRateDamping = settings.damping;
    reverbParams.damping  = chain::FreeverbReverb::dampingAtRateMultiple (baseRateDamping, responseFactor);
    reverbParams.roomSize = settings.roomSize;
    reverbParams.width    = settings.width;
    reverbParams.dryLevel = 1.0f - settings.mix;
    reverbParams.wetLevel = settings.mix;
    reverb.setParameters (reverbParams);
}

void RattleChain::updateFilters() noexcept
{
    if (! isUsableSampleRate (sampleRate))
        return;

    // The low-pass before the envelope runs at the full rate, the noise's filters at the
    // base rate, where the noise is made.
    const auto baseRate = getBaseRate();
    const Cutoffs target { juce::jmin (settings.lpPreHz,  sampleRate * maxCutoffOverSampleRate),
                           juce::jmin (settings.lpPostHz, baseRate * maxCutoffOverSampleRate),
                           juce::jmin (settings.hpPostHz, baseRate * maxCutoffOverSampleRate) };

    if (filtersStartAtTarget)
    {
        designFilters (target);
        cutoffsTo = target;
        cutoffStepsLeft = samplesToNextCutoffStep = 0;
        return;
    }

    // Other settings changed, or the same cut-offs came again.
    if (target == cutoffsTo && (cutoffStepsLeft > 0 || target == designedCutoffs))
        return;

    // From wherever the filters are, also halfway through another move.
    cutoffsFrom = designedCutoffs;
    cutoffsTo = target;
    cutoffStepsLeft = juce::jmax (1, (int) std::ceil (sampleRate * blendRampSeconds / cutoffStepSamples));
    samplesToNextCutoffStep = 0;
}

void RattleChain::designFilters (const Cutoffs& cutoffs) noexcept
{
    const auto baseRate = getBaseRate();
    designedCutoffs = cutoffs;

    preLowPass.setCoefficients    (juce::IIRCoefficients::makeLowPass  (sampleRate, cutoffs.lpPre));
    postLowPassL.setCoefficients  (juce::IIRCoefficients::makeLowPass  (baseRate, cutoffs.lpPost));
    postHighPassL.setCoefficients (juce::IIRCoefficients::makeHighPass (baseRate, cutoffs.hpPost));
    postLowPassR.setCoefficients  (juce::IIRCoefficients::makeLowPass  (baseRate, cutoffs.lpPost));
    postHighPassR.setCoefficients (juce::IIRCoefficients::makeHighPass (baseRate, cutoffs.hpPost));
}

// One step of a move, evenly spaced in octaves; the last lands on the target exactly, so
// that the filters end as a setting made at once would have them.
void RattleChain::stepCutoffs() noexcept
{
    const auto stepsPerMove = juce::jmax (1, (int) std::ceil (sampleRate * blendRampSeconds / cutoffStepSamples));
    const auto fraction = (double) (stepsPerMove - --cutoffStepsLeft) / stepsPerMove;
    const auto between = [fraction] (double from, double to)    { return from * std::pow (to / from, fraction); };

    designFilters (cutoffStepsLeft == 0 ? cutoffsTo
                                        : Cutoffs { between (cutoffsFrom.lpPre,  cutoffsTo.lpPre),
                                                    between (cutoffsFrom.lpPost, cutoffsTo.lpPost),
                                                    between (cutoffsFrom.hpPost, cutoffsTo.hpPost) });
    samplesToNextCutoffStep = cutoffStepSamples;
}

//==============================================================================
double RattleChain::getTailSeconds (const Settings& tailSettings, double rate) const noexcept
{
    if (! isUsableSampleRate (rate))
        return 0.0;

    const auto decadesToFloor = tailFloorDecibels / 20.0;

    // The envelope falls by its release coefficient every sample; one that rounds to 1
    // (an absurdly long release) never falls, and the cap below takes over.
    const auto releaseFallPerSample = -std::log ((double) chain::EnvelopeNoise::coefficientFor (tailSettings.releaseMs, rate));
    const auto releaseSeconds = releaseFallPerSample > 0.0 ? decadesToFloor * std::log (10.0) / releaseFallPerSample / rate
                                                           : maxTailSeconds;

    const auto reverbSeconds = tailSettings.mix != 0.0f ? chain::FreeverbReverb::decaySeconds (tailSettings.roomSize, tailFloorDecibels)
                                                        : 0.0;

    const auto responseSeconds = (double) irBuffer.getNumSamples() * chain::ResponseRate::interpolationFactorFor (rate) / rate;
    const auto seconds = responseSeconds + releaseSeconds + reverbSeconds;
    return juce::jlimit (0.0, maxTailSeconds, seconds);
}

//==============================================================================
void RattleChain::process (const Channels& channels, int numSamples) noexcept
{
    if (numSamples <= 0 || channels.left == nullptr)
        return;

    const auto pieceSize = dryBuffer.getNumSamples();

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const auto length = juce::jmin (pieceSize, numSamples - start);
        const Channels piece { channels.left + start,
                               channels.right != nullptr ? channels.right + start : nullptr,
                               channels.numOutputs };

        takeInput (piece, length);
        convolveFirstChannel (piece.left, length);
        replaceWithNoiseAsCutoffsMove (piece, length);
        reverberate (piece, length);
        blendWithDryAndApplyGain (piece, length);
    }

    blendStartsAtTarget = filtersStartAtTarget = false;
}

void RattleChain::takeInput (const Channels& channels, int numSamples) noexcept
{
    // Samples that are not finite count as silence in both paths.
    inputCleaning.clean (channels.left, numSamples);
    juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (0), channels.left, numSamples);

    if (channels.right != nullptr)
    {
        inputCleaning.clean (channels.right, numSamples);
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (1), channels.right, numSamples);
    }
}

void RattleChain::convolveFirstChannel (float* left, int numSamples) noexcept
{
    convolver.process (left, left, (size_t) numSamples);
    juce::FloatVectorOperations::multiply (left, convolutionScale, numSamples);
}

// While the cut-offs move, the noise is made in pieces of one step each, with the filters
// designed anew between them; otherwise in one piece.
void RattleChain::replaceWithNoiseAsCutoffsMove (const Channels& channels, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        if (cutoffStepsLeft > 0 && samplesToNextCutoffStep == 0)
            stepCutoffs();

        auto length = numSamples - done;

        if (samplesToNextCutoffStep > 0)
        {
            length = juce::jmin (length, samplesToNextCutoffStep);
            samplesToNextCutoffStep -= length;
        }

        replaceWithBandLimitedNoise ({ channels.left + done, channels.right != nullptr ? channels.right + done : nullptr, channels.numOutputs },
                                     length);
        done += length;
    }
}

// The low-pass, the envelope, the noise and both channels' band-limiting run in one
// pass, sample by sample, so that their recursions overlap rather than follow one
// another. The noise replaces the first channel and, when there is one, the second.
// The stages work on local copies, which the compiler can keep in registers: the
// block's samples could otherwise alias their state, and every sample would store
// and reload it.
void RattleChain::replaceWithBandLimitedNoise (const Channels& channels, int numSamples) noexcept
{
    // The five filters get their coefficients together; until then they pass the signal through.
    if (responseFactor > 1)
        replaceWithNoiseMadeAtBaseRate (channels, numSamples);
    else if (preLowPass.hasCoefficients())
        replaceWithBandLimitedNoise<true> (channels, numSamples);
    else
        replaceWithBandLimitedNoise<false> (channels, numSamples);
}

template <bool filtersHaveCoefficients>
void RattleChain::replaceWithBandLimitedNoise (const Channels& channels, int numSamples) noexcept
{
    const auto filter = [] (chain::Biquad& biquad, float in) noexcept
    {
        if constexpr (filtersHaveCoefficients)
            return biquad.processSampleWithCoefficients (in);
        else
            return biquad.processSample (in);
    };

    auto envelope = envelopeNoise;
    auto seed = envelopeNoise.random.getSeed();
    auto lowPass = preLowPass;
    auto lowPassL = postLowPassL, highPassL = postHighPassL;
    auto* left = channels.left;
    auto* right = channels.right;

    // The second channel gets the same noise, so while its filters are in the same state
    // as the first's (as they are unless a block came with one channel) its output is the
    // first's, bit for bit, and is copied rather than computed again.
    const auto rightFollowsLeft = right != nullptr
                               && postLowPassR.isInTheSameStateAs (postLowPassL)
                               && postHighPassR.isInTheSameStateAs (postHighPassL);

    if (right != nullptr && ! rightFollowsLeft)
    {
        auto lowPassR = postLowPassR, highPassR = postHighPassR;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto noise = noiseScale * envelope.processSample (filter (lowPass, left[i]), seed);
            left[i]  = filter (highPassL, filter (lowPassL, noise));
            right[i] = filter (highPassR, filter (lowPassR, noise));
        }

        lowPassR.endBlock();
        highPassR.endBlock();
        postLowPassR = lowPassR;
        postHighPassR = highPassR;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto noise = noiseScale * envelope.processSample (filter (lowPass, left[i]), seed);
            left[i] = filter (highPassL, filter (lowPassL, noise));
        }
    }

    lowPass.endBlock();
    lowPassL.endBlock();
    highPassL.endBlock();

    envelopeNoise = envelope;
    envelopeNoise.random.setSeed (seed);
    preLowPass = lowPass;
    postLowPassL = lowPassL;
    postHighPassL = highPassL;

    if (rightFollowsLeft)
    {
        juce::FloatVectorOperations::copy (right, left, numSamples);
        postLowPassR = lowPassL;
        postHighPassR = highPassL;
    }
}

// At the rates that interpolate the response, the response's output is low-passed at the
// full rate, but the envelope, the noise and its band-limiting run on every factor-th
// sample, at the base rate, exactly as they run there: white noise made at the full rate
// would spread its power over a band the base rate never had, and filters designed at the
// full rate would not bend near the top of the band as the base rate's do. The upsampler
// brings the band-limited noise to the full rate, a fraction of a millisecond late. It
// runs over the whole piece afterwards, so that its filter, which needs no recursion, is
// not held up by them.
void RattleChain::replaceWithNoiseMadeAtBaseRate (const Channels& channels, int numSamples) noexcept
{
    auto envelope = envelopeNoise;
    auto seed = envelopeNoise.random.getSeed();
    auto lowPass = preLowPass;
    auto lowPassL = postLowPassL, highPassL = postHighPassL;
    auto lowPassR = postLowPassR, highPassR = postHighPassR;
    const auto* left = channels.left;
    auto* baseLeft = baseRateBuffer.getWritePointer (0);
    auto* baseRight = baseRateBuffer.getWritePointer (1);
    auto phase = basePhase;
    int numBaseSamples = 0;

    // As at the base rate, the second channel is a copy of the first while its filters and
    // its upsampler are in the same state.
    const auto rightFollowsLeft = channels.right != nullptr
                               && postLowPassR.isInTheSameStateAs (postLowPassL)
                               && postHighPassR.isInTheSameStateAs (postHighPassL)
                               && upsamplerR.isInTheSameStateAs (upsamplerL);
    auto* right = rightFollowsLeft ? nullptr : channels.right;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto driven = lowPass.processSample (left[i]);

        if (phase == 0)
        {
            const auto noise = noiseScale * envelope.processSample (driven, seed);
            baseLeft[numBaseSamples] = highPassL.processSample (lowPassL.processSample (noise));

            if (right != nullptr)
                baseRight[numBaseSamples] = highPassR.processSample (lowPassR.processSample (noise));

            ++numBaseSamples;
        }

        if (++phase == responseFactor)
            phase = 0;
    }

    auto upsampledPhase = basePhase;
    upsamplerL.process (baseLeft, upsampledPhase, channels.left, numSamples);

    if (right != nullptr)
    {
        upsampledPhase = basePhase;
        upsamplerR.process (baseRight, upsampledPhase, right, numSamples);
    }

    for (auto* biquad : { &lowPass, &lowPassL, &highPassL, &lowPassR, &highPassR })
        biquad->endBlock();

    envelopeNoise = envelope;
    envelopeNoise.random.setSeed (seed);
    preLowPass = lowPass;
    postLowPassL = lowPassL;
    postHighPassL = highPassL;
    postLowPassR = lowPassR;
    postHighPassR = highPassR;
    basePhase = phase;

    if (rightFollowsLeft)
    {
        juce::FloatVectorOperations::copy (channels.right, channels.left, numSamples);
        postLowPassR = postLowPassL;
        postHighPassR = postHighPassL;
        upsamplerR.copyHistoryFrom (upsamplerL);
    }
}

void RattleChain::reverberate (const Channels& channels, int numSamples) noexcept
{
    if (channels.numOutputs == 1)
        reverb.processMono (channels.left, numSamples);
    else if (channels.numOutputs == 2 && channels.right != nullptr)
        reverb.processStereo (channels.left, channels.right, numSamples);
}

void RattleChain::blendWithDryAndApplyGain (const Channels& channels, int numSamples) noexcept
{
    // While WET, PAN or GAIN moves, each sample gets its own; once they have arrived, the
    // rest of the piece is blended with the values as they were set, exactly as a setting
    // that never changed.
    const auto start = isBlendMoving() ? blendWhileMoving (channels, numSamples) : 0;

    if (start == numSamples)
        return;

    const auto* dryLeft = dryBuffer.getReadPointer (0, start);
    const auto* dryRight = dryBuffer.getReadPointer (1, start);
    auto* left = channels.left + start;
    auto* right = channels.right != nullptr ? channels.right + start : nullptr;
    const auto wet = blend.wet, pan = blend.pan, gain = blendGain;
    const auto stereoOut = channels.numOutputs >= 2 && right != nullptr;
    const auto length = numSamples - start;

    // The gain scales the blended sample, in the same pass.
    for (int i = 0; i < length; ++i)
        left[i] = ((1.0f - pan) * (wet * left[i]) + (1.0f - wet) * dryLeft[i]) * gain;

    if (stereoOut)
        for (int i = 0; i < length; ++i)
            right[i] = ((1.0f - wet) * dryRight[i] + (wet * right[i]) * pan) * gain;
}

// Blends from the start of the piece until the ramps arrive or the piece ends, and says
// how many samples that took.
int RattleChain::blendWhileMoving (const Channels& channels, int numSamples) noexcept
{
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);
    const auto stereoOut = channels.numOutputs >= 2 && channels.right != nullptr;
    int i = 0;

    for (; i < numSamples && isBlendMoving(); ++i)
    {
        const auto wet = wetRamp.getNextValue(), pan = panRamp.getNextValue(), gain = gainRamp.getNextValue();
        channels.left[i] = ((1.0f - pan) * (wet * channels.left[i]) + (1.0f - wet) * dryLeft[i]) * gain;

        if (stereoOut)
            channels.right[i] = ((1.0f - wet) * dryRight[i] + (wet * channels.right[i]) * pan) * gain;
    }

    return i;
}
