/*
 * Checks the embedded impulse response, the envelope follower and the whole processor with
 * synthetic drum hits. Most chain tests build a prepared processor with a fixed noise seed, set
 * parameters directly, push a buffer through in blocks, and compare the result with the input or
 * with a second run. Parameter changes raise a pending flag that the next block consumes to
 * recompute coefficients, and several tests depend on when that flag is set. The last tests count
 * heap allocations around single processBlock calls.
 */
#include "AllocationCounter.h"
#include "ProcessorFixture.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double sampleRate = 44100.0;

    /** A drum-like test signal: decaying noise bursts, the same on every channel. */
    juce::AudioBuffer<float> drumHits (int numChannels, int numSamples, int hitSpacing = 11025)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (42);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sinceHit = i % hitSpacing;
            // Each burst starts at up to 0.8 and falls by a factor e every 1500 samples, so at the
            // default spacing it is down to about 0.0005 when the next one begins. One random
            // value is drawn per frame, outside the channel loop, so the signal is the same
            // whatever the channel count.
            const auto sample = (random.nextFloat() * 2.0f - 1.0f) * 0.8f * std::exp (-(float) sinceHit / 1500.0f);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, sample);
        }

        return buffer;
    }

    /** Runs a buffer through a processor in blocks of the given size. */
    void processInBlocks (OndravellAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // The last block takes what is left: 8192 samples in blocks of 333 give 24 full blocks
            // and one of 200.
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // This buffer refers to the caller's samples without copying them, so the processor's
            // output lands directly in the buffer passed in.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    // A processor ready for its first block. The bus layout is set before prepareToPlay so that
    // preparation sees the final channel count. The fixed noise seed makes two instances with
    // equal settings comparable sample by sample. No block has run yet, so the coefficient update
    // is still pending and parameters set by a test are picked up by its first block.
    struct PreparedProcessor
    {
        explicit PreparedProcessor (int numChannels, double rate = sampleRate, int blockSize = 512)
        {
            const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            processor.setBusesLayout ({ { layout }, { layout } });
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
            processor.setNoiseSeed (1234);
        }

        OndravellAudioProcessor processor;
    };

    // A negative length means from start to the end of the buffer.
    float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
    {
        if (length < 0)
            length = buffer.getNumSamples() - start;

        return buffer.getMagnitude (channel, start, length);
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }
}

//==============================================================================
TEST (ImpulseResponse, EmbeddedWavDecodesAsExpected)
{
    juce::WavAudioFormat format;
    // The stream reads the embedded bytes in place (false: no private copy). The reader owns the
    // stream, and the final true has it deleted if the reader can't be created.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (BinaryData::Snare03_A_wav,
                                                                                                          (size_t) BinaryData::Snare03_A_wavSize,
                                                                                                          false),
                                                                             true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 9228);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    juce::AudioBuffer<float> samples (2, 9228);
    reader->read (&samples, 0, 9228, 0, true, true);
    // The tolerance allows a peak between -0.2 and 0 dB, that is, from about 0.977 to full scale.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (samples.getMagnitude (0, 0, 9228)), -0.1f, 0.1f);

    for (int i = 0; i < 9228; ++i)
        ASSERT_EQ (samples.getSample (0, i), samples.getSample (1, i)) << "channels differ at " << i;
}

//==============================================================================
TEST (EnvelopeNoise, CoefficientsFollowTheOnePoleFormula)
{
    // The expected values equal exp (-2 pi / n), where n is the time in samples: 8 ms at 44.1 kHz
    // is 352.8 samples, which gives 0.982348. The last case pins the result for a rate of zero to
    // 0, so an unprepared rate can't yield NaN.
    struct Case { float timeMs; double rate; float expected; };
    for (auto c : { Case { 8.0f, 44100.0, 0.982348f }, Case { 80.0f, 44100.0, 0.998221f },
                    Case { 8.0f, 48000.0, 0.983771f }, Case { 80.0f, 48000.0, 0.998365f },
                    Case { 8.0f, 0.0, 0.0f } })
        EXPECT_NEAR (EnvelopeNoise::coefficientFor (c.timeMs, c.rate), c.expected, 1.0e-6f) << c.timeMs << " ms at " << c.rate;
}

TEST (EnvelopeNoise, LevelIsLimitedWhileTheEnvelopeIsNot)
{
    EnvelopeNoise noise;
    noise.attackCoefficient = 0.5f;
    noise.releaseCoefficient = 0.9f;

    for (int i = 0; i < 20; ++i)
    {
        // The input is negative and well over full scale, so the envelope can only pass 1 by
        // following the magnitude. The returned sample is bounded by the limited level, between
        // one and three times it.
        const auto sample = noise.processSample (-10.0f);
        EXPECT_GE (sample, noise.level);
        EXPECT_LE (sample, 3.0f * noise.level);
    }

    EXPECT_GT (noise.envelope, 1.0f);
    EXPECT_EQ (noise.level, 1.0f);

    const auto before = noise.envelope;
    // With no input only the release factor acts on the envelope, so one step must leave exactly
    // 0.9 of it, even though it stands above the limit applied to the level.
    noise.processSample (0.0f);
    EXPECT_FLOAT_EQ (noise.envelope, 0.9f * before) << "silence releases with the release coefficient";
}

//==============================================================================
TEST (SignalChain, DryOnlyWhenWetIsZero)
{
    for (auto numChannels : { 1, 2 })
    {
        PreparedProcessor prepared (numChannels);
        auto& processor = prepared.processor;
        processor.wetParam->setValue (0.0f);
        // Room size and attack are set to notable values to show that they leave no trace in the
        // output when wet is 0.
        processor.roomSizeParam->setValue (0.9f);
        processor.attackParam->setValue (0.01f);

        const auto input = drumHits (numChannels, 4096);
        auto output = input;
        processInBlocks (processor, output, 256);

        // The gain parameter is left untouched here, so the expected output carries its default of
        // +1 dB, a factor of about 1.122.
        const auto gain = juce::Decibels::decibelsToGain (1.0f);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i) * gain, 1.0e-6f) << numChannels << " channels";
    }
}

TEST (SignalChain, PanWeighsOnlyTheProcessedPart)
{
    struct Case { float pan; int silentChannel; };
    for (auto c : { Case { 0.0f, 1 }, Case { 1.0f, 0 } })
    {
        PreparedProcessor prepared (2);
        // Fully wet, since any dry signal would also reach the channel that pan is meant to
        // silence. The silent channel must be exactly 0, and the check on the other one rules out
        // a chain that outputs nothing at all.
        prepared.processor.wetParam->setValue (1.0f);
        prepared.processor.panParam->setValue (c.pan);

        auto buffer = drumHits (2, 8192);
        processInBlocks (prepared.processor, buffer, 512);

        EXPECT_EQ (peakOf (buffer, c.silentChannel), 0.0f) << "pan " << c.pan;
        EXPECT_GT (peakOf (buffer, 1 - c.silentChannel), 1.0e-3f) << "pan " << c.pan;
    }
}

TEST (SignalChain, StereoChannelsMatchAtDefaultWidth)
{
    PreparedProcessor prepared (2);
    prepared.processor.wetParam->setValue (1.0f);
    prepared.processor.roomSizeParam->setValue (0.7f);
    prepared.processor.mixParam->setValue (0.5f);

    auto buffer = drumHits (2, 8192);
    processInBlocks (prepared.processor, buffer, 333);

    // Checked first, because two silent channels would also match each other.
    EXPECT_GT (peakOf (buffer, 0), 1.0e-3f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

TEST (SignalChain, OutputGainScalesTheWholeBlock)
{
    struct Case { float decibels; float factor; };
    // The factors are 10^(dB / 20), so -12 dB gives 0.251189. At -150 dB that would be about 3e-8,
    // which the tolerance can't tell from the expected 0. Wet is 0, so the output is just the
    // input times the gain.
    for (auto c : { Case { -12.0f, 0.251189f }, Case { 12.0f, 3.981072f }, Case { 0.0f, 1.0f }, Case { -150.0f, 0.0f } })
    {
        PreparedProcessor prepared (2);
        prepared.processor.wetParam->setValue (0.0f);
        prepared.processor.gainParam->setValue (prepared.processor.gainParam->convertTo0to1 (c.decibels));

        const auto input = drumHits (2, 1024);
        auto output = input;
        processInBlocks (prepared.processor, output, 1024);

        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (output.getSample (1, i), input.getSample (1, i) * c.factor, 1.0e-5f) << c.decibels << " dB";
    }
}

TEST (SignalChain, RattleFollowsTheHitsAndDecaysWithRelease)
{
    // Returns the RMS level of a late stretch of the tail for a given release time, using a new
    // processor each time so that nothing carries over between the two runs.
    const auto tailEnergyAfterHit = [] (float releaseMs)
    {
        PreparedProcessor prepared (1);
        auto& processor = prepared.processor;
        processor.wetParam->setValue (1.0f);
        processor.releaseParam->setValue (processor.releaseParam->convertTo0to1 (releaseMs));

        // One hit, then silence.
        auto buffer = drumHits (1, 44100, 1 << 30);
        // The spacing of 1 << 30 keeps a second hit out of the buffer, but the first would still
        // be fading at sample 4000 (about 7 % of its start). Clearing the rest means that what is
        // measured later comes from the chain alone.
        buffer.clear (0, 4000, 44100 - 4000);
        processInBlocks (processor, buffer, 128);

        EXPECT_TRUE (allFinite (buffer));
        // The window opens 9000 samples after the input stops. By the coefficient formula, a 20 ms
        // release has then decayed by exp (-64), while a 400 ms one still holds about exp (-3.2),
        // or 4 %.
        return buffer.getRMSLevel (0, 13000, 8000);
    };

    const auto shortRelease = tailEnergyAfterHit (20.0f);
    const auto longRelease = tailEnergyAfterHit (400.0f);
    // The absolute floor comes first, since the ratio alone would also hold if both tails were
    // almost silent.
    EXPECT_GT (longRelease, 1.0e-4f);
    EXPECT_GT (longRelease, 10.0f * shortRelease);
}

TEST (SignalChain, OutputDoesNotDependOnBlockSize)
{
    // Each render starts from a new processor with the same seed and the same hits, so a
    // difference can only come from how the signal is cut into blocks.
    const auto render = [] (int blockSize)
    {
        PreparedProcessor prepared (2);
        prepared.processor.wetParam->setValue (0.7f);
        auto buffer = drumHits (2, 6000);
        processInBlocks (prepared.processor, buffer, blockSize);
        return buffer;
    };

    const auto reference = render (512);
    // Covers single samples, a size that leaves a remainder (6000 is 352 blocks of 17 plus 16
    // samples), and 4096, which exceeds the 512 announced to prepareToPlay.
    for (auto blockSize : { 1, 17, 64, 4096 })
    {
        const auto other = render (blockSize);
        for (int i = 0; i < 6000; ++i)
            ASSERT_NEAR (other.getSample (0, i), reference.getSample (0, i), 1.0e-5f) << "block size " << blockSize;
    }
}

//==============================================================================
TEST (SignalChain, OnlyWetPanAndGainActWithoutARecompute)
{
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    // A silent block uses up the update left pending by construction, so the flag is down when the
    // values change below.
    processor.processBlock (buffer, midi);

    const auto attackBefore = processor.getEnvelopeNoise().attackCoefficient;

    // Values that land while a block runs are stored, but the flag only counts from the next block.
    processor.attackParam->value = 50.0f;
    // Assigning value directly skips setValue and so leaves the flag down. The next block must use
    // the new wet and gain at once, hence the factor 0.251189 for -12 dB, but keep the old attack
    // coefficient.
    processor.wetParam->value = 0.0f;
    processor.gainParam->value = -12.0f;

    auto input = drumHits (2, 64);
    buffer.makeCopyOf (input);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getEnvelopeNoise().attackCoefficient, attackBefore);
    EXPECT_NEAR (buffer.getSample (0, 10), input.getSample (0, 10) * 0.251189f, 1.0e-6f);

    // Raising the flag by hand is what makes the stored attack of 50 ms reach the envelope.
    processor.parametersChanged = true;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getEnvelopeNoise().attackCoefficient, EnvelopeNoise::coefficientFor (50.0f, sampleRate));
}

TEST (SignalChain, EnvelopeKeepsItsCoefficientsAcrossARateChangeUntilTheNextUpdate)
{
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getEnvelopeNoise().releaseCoefficient, EnvelopeNoise::coefficientFor (80.0f, 44100.0));

    // Preparing again at a new rate doesn't raise the flag, so the release coefficient stays at
    // its 44.1 kHz value of 0.998221 through the next block.
    processor.setRateAndBufferSizeDetails (96000.0, 32);
    processor.prepareToPlay (96000.0, 32);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getEnvelopeNoise().releaseCoefficient, EnvelopeNoise::coefficientFor (80.0f, 44100.0));

    // Setting a parameter to the value it already has is enough to raise the flag. The next block
    // then computes the coefficient for 96 kHz, about 0.999182.
    processor.releaseParam->setValue (processor.releaseParam->getValue());
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getEnvelopeNoise().releaseCoefficient, EnvelopeNoise::coefficientFor (80.0f, 96000.0));
}

// A block without samples must still consume the flag and refresh the coefficients, so an update
// isn't held back until audio arrives.
TEST (SignalChain, EmptyBlockRunsThePendingUpdateOnly)
{
    PreparedProcessor prepared (2);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;

    EXPECT_TRUE (prepared.processor.parametersChanged);
    prepared.processor.processBlock (empty, midi);
    EXPECT_FALSE (prepared.processor.parametersChanged);
    EXPECT_EQ (prepared.processor.getEnvelopeNoise().attackCoefficient, EnvelopeNoise::coefficientFor (8.0f, sampleRate));
}

//==============================================================================
TEST (SignalChain, StaysFiniteForEveryReachableValue)
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (int index = 0; index < 12; ++index)
    {
        for (auto normalised : { -1000.0f, -1.0f, 2.0f, 1.0e6f, notANumber, infinity, -infinity })
        {
            // A new processor for each value keeps a damaged filter or reverb state from spilling
            // into the next case. Even parameter indices run at 32 kHz and odd ones at 44.1 kHz,
            // so both rates are covered without doubling the runs.
            PreparedProcessor prepared (2, index % 2 == 0 ? 32000.0 : 44100.0);
            auto& processor = prepared.processor;
            processor.wetParam->setValue (1.0f);
            // Set after wet, so when the index is that of the wet parameter itself, the extreme
            // value replaces the 1.
            processor.getParameters()[index]->setValue (normalised);

            auto buffer = drumHits (2, 8192);
            // Lifts the hits from 0.8 to a peak of up to 16, far beyond full scale, so that
            // extreme settings meet an extreme signal.
            buffer.applyGain (20.0f);
            processInBlocks (processor, buffer, 256);

            ASSERT_TRUE (allFinite (buffer)) << processor.getParameters()[index]->getName (100) << " at " << normalised;
        }
    }

    // Huge values typed as text reach the linear parameters unlimited.
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    // Unlike the loop above, this applies the extreme to all parameters at once.
    for (auto* parameter : processor.getParameters())
        parameter->setValue (parameter->getValueForText ("1e30"));

    auto buffer = drumHits (2, 4096);
    processInBlocks (processor, buffer, 512);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (SignalChain, ProcessBeforePrepareAndOddBlocksStayFinite)
{
    // Built without PreparedProcessor on purpose: prepareToPlay is never called, and the single
    // block of 3000 samples arrives with no size announced.
    OndravellAudioProcessor processor;
    auto buffer = drumHits (2, 3000);
    processInBlocks (processor, buffer, 3000);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (SignalChain, AllocatesNothingAfterTheFirstBlock)
{
    // Without the replaced operator new the count would stay at 0 and the test would pass without
    // checking anything.
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    {
        // make_unique goes through operator new, so a count of 0 here means the replacement isn't
        // linked in. The inner scope ends this counter before the real measurements start.
        ScopedAllocationCounter counterCheck;
        auto probe = std::make_unique<juce::AudioBuffer<float>> (2, 16);
        ASSERT_GE (counterCheck.getCount(), 1u) << "the counting operator new is not in place";
    }

    for (auto numChannels : { 1, 2 })
    {
        PreparedProcessor prepared (numChannels);
        auto& processor = prepared.processor;
        juce::MidiBuffer midi;

        auto largest = drumHits (numChannels, 1024);
        // The first block may allocate and isn't counted. Its 1024 samples are the largest size
        // used below, so later blocks have no reason to grow any storage.
        processor.processBlock (largest, midi);

        for (auto blockSize : { 1024, 1, 64, 1000, 512, 1024 })
        {
            // The buffer and the parameter change come before the counter starts, so their own
            // allocations don't count against processBlock.
            auto buffer = drumHits (numChannels, blockSize);
            processor.releaseParam->setValueNotifyingHost (0.3f);   // force a coefficient update as well

            ScopedAllocationCounter allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.getCount(), 0u) << numChannels << " channels, block " << blockSize;
        }
    }
}

TEST (SignalChain, AllocatesNothingFromTheFirstBlockOnWhenBlocksOrChannelsChange)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    constexpr int announcedBlockSize = 512;

    // One call to processBlock, with the shape of its buffer.
    struct Block
    {
        int numChannels, numSamples;
        bool newLayoutFirst = false;   // the host switches the buses to numChannels and prepares again
    };

    struct Case
    {
        const char* what;
        int layoutChannels;
        std::vector<Block> blocks;
    };

    // Each case departs from what preparation was told, either in block size or in channel count,
    // and has no uncounted warm-up block. Storage for these shapes must therefore exist once
    // prepareToPlay returns, or be avoided by splitting the work.
    const Case cases[] =
    {
        { "blocks larger than announced",             2, { { 2, 4096 }, { 2, announcedBlockSize }, { 2, 8192 } } },
        { "mono blocks larger than announced",        1, { { 1, 3000 }, { 1, 100 }, { 1, 6000 } } },
        { "a stereo layout given one channel, then two", 2, { { 1, announcedBlockSize }, { 2, announcedBlockSize } } },
        { "a mono layout given two channels",         1, { { 1, announcedBlockSize }, { 2, announcedBlockSize } } },
        { "the layout changed from mono to stereo",   1, { { 1, announcedBlockSize }, { 2, announcedBlockSize, true } } },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor prepared (c.layoutChannels, sampleRate, announcedBlockSize);
        auto& processor = prepared.processor;
        juce::MidiBuffer midi;

        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            const auto& block = c.blocks[i];

            // Changing the layout and preparing again happens outside the counter's lifetime, so
            // allocating here is allowed. Only the block that follows must do without.
            if (block.newLayoutFirst)
            {
                const auto layout = block.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                processor.setBusesLayout ({ { layout }, { layout } });
                processor.setRateAndBufferSizeDetails (sampleRate, announcedBlockSize);
                processor.prepareToPlay (sampleRate, announcedBlockSize);
            }

            auto buffer = drumHits (block.numChannels, block.numSamples);

            // Declared after the buffer and inside the loop, so each block gets its own count and
            // a failure names the exact block.
            ScopedAllocationCounter allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.getCount(), 0u) << c.what << ", block " << i << " ("
                                                   << block.numChannels << " x " << block.numSamples << ")";
        }
    }
}
