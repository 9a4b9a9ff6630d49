/*
 * Renders synthetic drum hits through whole processors and checks the sound, the coefficients the
 * chain computed, the allocations made and the tail length reported. The usual path is to prepare
 * an instance with a fixed noise seed, set parameters, run a buffer through it in place, and
 * compare the result with the input, with a second render or with a bound. The seed is what makes
 * two renders comparable sample by sample. Parameters are mostly set before the first block, so
 * the blend starts at its target instead of ramping towards it. Tests that count allocations build
 * their buffers before counting starts.
 */
#include "support/AllocationCounter.h"
#include "support/BlockRunner.h"
#include "support/DrumHits.h"
#include "support/NonFinite.h"
#include "support/ProcessorFixture.h"
#include "plugin/parameters/ChainLimits.h"

#include <cmath>
#include <limits>

/*  The signal chain as processBlock runs it, through the parameters: what each one does to the sound,
    what it must never do (allocate, go non-finite), and the tail hosts are told of.
*/
namespace
{
    constexpr double sampleRate = 44100.0;

    // An instance ready to play. The fixed seed gives separate instances the same noise, which the
    // tests comparing two renders depend on; without it they would differ wherever WET is above
    // zero.
    struct PreparedProcessor
    {
        explicit PreparedProcessor (int numChannels, double rate = sampleRate, int blockSize = 512)
        {
            prepareAsHost (processor, numChannels, rate, blockSize);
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
}

//==============================================================================
TEST (SignalChain, DryOnlyWhenWetIsZero)
{
    // Room size and attack are moved off their initial values so that processed sound leaking into
    // the output would show. The comparison begins at sample 0, so a WET of zero set before the
    // first block has to hold at once, without a ramp.
    for (auto numChannels : { 1, 2 })
    {
        PreparedProcessor prepared (numChannels);
        auto& processor = prepared.processor;
        processor.wetParam->setValue (0.0f);
        processor.roomSizeParam->setValue (0.9f);
        processor.attackParam->setValue (0.01f);

        const auto input = drumHits (numChannels, 4096);
        auto output = input;
        processInBlocks (processor, output, 256);

        // GAIN is left alone here, and a new instance starts at 1 dB, a factor of about 1.122,
        // rather than at unity.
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
        // Fully wet, so no dry signal hides the effect of PAN. The silent side is compared with
        // exactly zero: its weight has to vanish at the end of the range, not merely become small.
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

    // Two silent channels would match as well, so the test first makes sure there is something to
    // compare.
    EXPECT_GT (peakOf (buffer, 0), 1.0e-3f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

TEST (SignalChain, OutputGainScalesTheWholeBlock)
{
    struct Case { float decibels; float factor; };
    // The cases reach past the parameter's -12 to 12 dB to show both limits. -150 dB gives exactly
    // zero, as JUCE's decibelsToGain treats -100 dB and below as silence. 40 and 90 dB both give
    // 100, so the gain stops rising at 40 dB.
    for (auto c : { Case { -12.0f, 0.251189f }, Case { 12.0f, 3.981072f }, Case { 0.0f, 1.0f }, Case { -150.0f, 0.0f },
                    Case { 40.0f, 100.0f }, Case { 90.0f, 100.0f } })
    {
        PreparedProcessor prepared (2);
        prepared.processor.wetParam->setValue (0.0f);
        // The conversion has to let values through beyond 0 to 1: 40 dB becomes (40 + 12) / 24 =
        // 2.17, and clamping that to 1 would give 12 dB instead.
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
    // Returns the RMS level of samples 13000 to 21000. That window opens 9000 samples, about 204
    // ms, after the input falls silent: ten release times at 20 ms, but only half of one at 400
    // ms.
    const auto tailEnergyAfterHit = [] (float releaseMs)
    {
        PreparedProcessor prepared (1);
        auto& processor = prepared.processor;
        processor.wetParam->setValue (1.0f);
        processor.releaseParam->setValue (processor.releaseParam->convertTo0to1 (releaseMs));

        // One hit, then silence.
        auto buffer = drumHits (1, 44100, 1 << 30);
        // Cuts off what is left of the hit, so that the measured window contains the chain's own
        // decay and no input.
        buffer.clear (0, 4000, 44100 - 4000);
        processInBlocks (processor, buffer, 128);

        EXPECT_TRUE (allFinite (buffer));
        return buffer.getRMSLevel (0, 13000, 8000);
    };

    const auto shortRelease = tailEnergyAfterHit (20.0f);
    const auto longRelease = tailEnergyAfterHit (400.0f);
    // Without this floor the ratio below could pass on two levels that are both practically
    // silent.
    EXPECT_GT (longRelease, 1.0e-5f);
    EXPECT_GT (longRelease, 10.0f * shortRelease);
}

TEST (SignalChain, OutputDoesNotDependOnBlockSize)
{
    // Takes the announced size and the size really used separately, because the first shapes the
    // convolver at prepare time and the second is up to the host. A fresh instance per render
    // starts from the same state and noise.
    const auto render = [] (int announcedBlockSize, int blockSize)
    {
        PreparedProcessor prepared (2, sampleRate, announcedBlockSize);
        prepared.processor.wetParam->setValue (0.7f);
        auto buffer = drumHits (2, 20000);
        processInBlocks (prepared.processor, buffer, blockSize);
        return buffer;
    };

    // The convolver lays itself out for the announced block; calls shorter or longer
    // than announced (processed in pieces) must not change the sound.
    const auto reference = render (512, 512);

    struct Case { int announced, blockSize; };
    // Covers blocks far shorter than announced, the whole signal in one call, and 480, which is
    // not a power of two. The tolerance leaves room for rounding that differs between convolver
    // layouts.
    for (auto c : { Case { 512, 1 }, Case { 512, 17 }, Case { 512, 64 }, Case { 512, 4096 }, Case { 512, 20000 },
                    Case { 64, 64 }, Case { 1024, 1024 }, Case { 1024, 100 }, Case { 4096, 4096 }, Case { 480, 480 } })
    {
        const auto other = render (c.announced, c.blockSize);
        for (int i = 0; i < 20000; ++i)
            ASSERT_NEAR (other.getSample (0, i), reference.getSample (0, i), 1.0e-5f)
                << "announced " << c.announced << ", block size " << c.blockSize;
    }
}

//==============================================================================
TEST (SignalChain, OnlyWetPanAndGainActWithoutARecompute)
{
    // The silent block settles the flag that is raised on a new instance. Otherwise the next block
    // would recompute everything and the test could not tell which values act without that.
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);

    const auto attackBefore = processor.getChain().getEnvelopeNoise().attackCoefficient;

    // Values that land while a block runs are stored, but the flag only counts from the next block.
    processor.attackParam->value = 50.0f;
    // Writing value directly goes around setValue, so parametersChanged stays low, as it does for
    // a change arriving after the block has read the flag.
    processor.wetParam->value = 0.0f;
    processor.gainParam->value = -12.0f;

    // WET and GAIN move there within the blend's ramp, in the same block.
    const auto rampEnd = (int) std::lround (sampleRate * RattleChain::blendRampSeconds);
    // Long enough for the ramp to finish inside one call, with 64 samples left over to look at the
    // settled level. The input is kept separately because processBlock overwrites its buffer.
    auto input = drumHits (2, rampEnd + 64);
    buffer.makeCopyOf (input);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getChain().getEnvelopeNoise().attackCoefficient, attackBefore);
    // Ten samples past the ramp WET has reached 0 and GAIN -12 dB, so the output is the input
    // times 0.251189 with no trace of the processed part.
    EXPECT_NEAR (buffer.getSample (0, rampEnd + 10), input.getSample (0, rampEnd + 10) * 0.251189f, 1.0e-6f);

    // With the flag raised, the stored attack of 50 ms finally reaches the envelope.
    processor.parametersChanged = true;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getChain().getEnvelopeNoise().attackCoefficient, chain::EnvelopeNoise::coefficientFor (50.0f, sampleRate));
}

// Preparing at a new rate does not recompute the envelope by itself: the coefficients stay those
// of the old rate until a parameter change raises the flag. Code that needs them to fit the new
// rate at once must cause such a change after prepareToPlay.
TEST (SignalChain, EnvelopeKeepsItsCoefficientsAcrossARateChangeUntilTheNextUpdate)
{
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getChain().getEnvelopeNoise().releaseCoefficient, chain::EnvelopeNoise::coefficientFor (80.0f, 44100.0));

    processor.setRateAndBufferSizeDetails (96000.0, 32);
    processor.prepareToPlay (96000.0, 32);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getChain().getEnvelopeNoise().releaseCoefficient, chain::EnvelopeNoise::coefficientFor (80.0f, 44100.0));

    // At 96 kHz the envelope runs at the rate the chain sounds as, 48 kHz.
    processor.releaseParam->setValue (processor.releaseParam->getValue());
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getChain().getEnvelopeNoise().releaseCoefficient, chain::EnvelopeNoise::coefficientFor (80.0f, 48000.0));
}

// The update has to come before any early return for a block without samples. Other tests use an
// empty block to bring the coefficients up to date without rendering sound.
TEST (SignalChain, EmptyBlockRunsThePendingUpdateOnly)
{
    PreparedProcessor prepared (2);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;

    EXPECT_TRUE (prepared.processor.parametersChanged);
    prepared.processor.processBlock (empty, midi);
    EXPECT_FALSE (prepared.processor.parametersChanged);
    EXPECT_EQ (prepared.processor.getChain().getEnvelopeNoise().attackCoefficient, chain::EnvelopeNoise::coefficientFor (8.0f, sampleRate));
}

//==============================================================================
TEST (SignalChain, StaysFiniteForEveryReachableValue)
{

    for (int index = 0; index < 12; ++index)
    {
        // These are normalised values, where 0 to 1 is the proper range. An instance per value
        // keeps a state spoiled by one case from failing the next, and the sample rate alternates
        // with the parameter index.
        for (auto normalised : { -1000.0f, -1.0f, 2.0f, 1.0e6f, notANumber, infinity, -infinity })
        {
            PreparedProcessor prepared (2, index % 2 == 0 ? 32000.0 : 44100.0);
            auto& processor = prepared.processor;
            processor.wetParam->setValue (1.0f);
            // Set after WET, so for index 10, which is WET itself, the extreme value replaces the
            // 1 above.
            processor.getParameters()[index]->setValue (normalised);

            auto buffer = drumHits (2, 8192);
            buffer.applyGain (20.0f);
            processInBlocks (processor, buffer, 256);

            ASSERT_TRUE (allFinite (buffer)) << processor.getParameters()[index]->getName (100) << " at " << normalised;
        }
    }

    // Huge values typed as text reach the linear parameters unlimited.
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    // All the parameters at once, so that the stages are pushed out of range together and not just
    // one by one.
    for (auto* parameter : processor.getParameters())
        parameter->setValue (parameter->getValueForText ("1e30"));

    auto buffer = drumHits (2, 4096);
    processInBlocks (processor, buffer, 512);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (SignalChain, ProcessBeforePrepareAndOddBlocksStayFinite)
{
    // Built directly instead of through PreparedProcessor, so the chain meets a 3000-sample block
    // in the state its constructor left it in.
    OndravellAudioProcessor processor;
    auto buffer = drumHits (2, 3000);
    processInBlocks (processor, buffer, 3000);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (SignalChain, AllocatesNothingAfterTheFirstBlock)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    {
        // Proves that the counter sees a known allocation. If it did not, the zero counts below
        // would hold for any code at all.
        ScopedAllocationCounter counterCheck;
        auto probe = std::make_unique<juce::AudioBuffer<float>> (2, 16);
        ASSERT_GE (counterCheck.getCount(), 1u) << "the counting operator new is not in place";
    }

    for (auto numChannels : { 1, 2 })
    {
        PreparedProcessor prepared (numChannels);
        auto& processor = prepared.processor;
        juce::MidiBuffer midi;

        // This block is outside the count and twice the announced 512 samples, so the sizes in the
        // loop, up to 1024, are no larger than one already processed.
        auto largest = drumHits (numChannels, 1024);
        processor.processBlock (largest, midi);

        for (auto blockSize : { 1024, 1, 64, 1000, 512, 1024 })
        {
            auto buffer = drumHits (numChannels, blockSize);
            processor.releaseParam->setValueNotifyingHost (0.3f);   // force a coefficient update as well

            // Counting starts only after the test's own buffer is built and the parameter is set,
            // so what is counted comes from processBlock, including the coefficient update.
            ScopedAllocationCounter allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.getCount(), 0u) << numChannels << " channels, block " << blockSize;
        }
    }
}

//==============================================================================
TEST (HostileInput, SamplesThatAreNotFiniteCountAsSilenceAndNothingStaysPoisoned)
{
    constexpr int badPosition = 1000, length = 30000;

    for (auto numChannels : { 1, 2 })
    {
        for (auto bad : { notANumber, infinity, -infinity })
        {
            // The three levels separate the paths: 0 leaves only the dry signal, 1 only the
            // processed one, and 0.1 blends them.
            for (auto wet : { 0.0f, 0.1f, 1.0f })
            {
                SCOPED_TRACE (juce::String (numChannels) + " channels, " + juce::String (bad) + ", WET " + juce::String (wet));

                // The same hits through two instances with the same noise: one gets a bad
                // sample on every channel, the other silence in its place.
                const auto render = [&] (float sampleAtBadPosition)
                {
                    PreparedProcessor prepared (numChannels);
                    prepared.processor.wetParam->setValue (wet);
                    // Half reverb puts its delay lines in the path. A NaN that got into a feedback
                    // loop there would keep coming back in the samples that follow.
                    prepared.processor.mixParam->setValue (0.5f);

                    auto buffer = drumHits (numChannels, length);

                    for (int channel = 0; channel < numChannels; ++channel)
                        buffer.setSample (channel, badPosition, sampleAtBadPosition);

                    processInBlocks (prepared.processor, buffer, 256);
                    return buffer;
                };

                const auto poisoned = render (bad);
                const auto silenced = render (0.0f);

                EXPECT_TRUE (allFinite (poisoned));

                // Exact equality is fair, as both renders do the same arithmetic on the same data
                // once the bad sample counts as zero. Position 1000 lies in the fourth block of
                // 256, so 29000 later samples show whether any state was spoiled.
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (poisoned.getSample (channel, i), silenced.getSample (channel, i)) << "channel " << channel << ", sample " << i;
            }
        }
    }
}

TEST (HostileInput, AbsurdlyLoudSamplesLeaveTheOutputFinite)
{
    for (auto loud : { 1.0e30f, -3.0e38f, std::numeric_limits<float>::max() })
    {
        PreparedProcessor prepared (2);
        prepared.processor.wetParam->setValue (0.5f);
        // 40 dB multiplies by 100. 3.0e38 times 100 is far above the largest float, about 3.4e38,
        // so an unlimited product would come out infinite.
        prepared.processor.gainParam->setValue (prepared.processor.gainParam->getValueForText ("40"));

        auto buffer = drumHits (2, 8192);
        buffer.setSample (0, 100, loud);
        buffer.setSample (1, 100, loud);
        processInBlocks (prepared.processor, buffer, 512);

        EXPECT_TRUE (allFinite (buffer)) << loud;
    }
}

TEST (HostileInput, RatesTooLowForTheReverbAreRefused)
{
    // The reverb's shortest delay line rounds down to nothing below about 196 Hz.
    for (auto rate : { 1.0, 100.0, 195.0, 196.0, 999.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");

        PreparedProcessor prepared (2, rate, 256);
        prepared.processor.mixParam->setValue (1.0f);
        prepared.processor.wetParam->setValue (1.0f);

        auto buffer = drumHits (2, 4096);
        processInBlocks (prepared.processor, buffer, 256);
        EXPECT_TRUE (allFinite (buffer));
        EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 10.0f);
    }

    // The lowest usable rate runs the whole chain.
    PreparedProcessor lowest (1, 1000.0, 256);
    lowest.processor.wetParam->setValue (1.0f);
    auto buffer = drumHits (1, 4096, 1000);
    processInBlocks (lowest.processor, buffer, 256);
    EXPECT_TRUE (allFinite (buffer));
    // Finite output could also be silence, so a minimum level shows that the chain really produces
    // sound at this rate.
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 1.0e-3f);
}

//==============================================================================
TEST (ValuesOutsideTheRange, TheChainUsesWhatTheParameterHoldsWhereThatIsSafe)
{
    // Typed values above the range, as a host's text field passes them on.
    struct TimeCase { const char* id; const char* text; float expectedMs; bool attack; };

    // Above the range the chain uses the value as typed, 2000 ms instead of 1000. Zero and
    // negative times become 0.01 ms, as a time constant has to be positive.
    for (auto c : { TimeCase { "RELEASE", "2000", 2000.0f, false }, TimeCase { "ATTACK", "200", 200.0f, true },
                    TimeCase { "RELEASE", "0", 0.01f, false },      TimeCase { "ATTACK", "-5", 0.01f, true } })
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        PreparedProcessor prepared (2);
        auto& processor = prepared.processor;
        auto& parameter = *processor.getParameters()[c.attack ? 0 : 1];
        parameter.setValue (parameter.getValueForText (c.text));
        // The parameter itself keeps and shows what was typed, "-5.00" for example, while the
        // coefficient below is the one for 0.01 ms. The lower limit therefore belongs to the
        // chain, not to the parameter.
        EXPECT_EQ (parameter.getText (parameter.getValue(), 100), juce::String (c.text) + (juce::String (c.text).contains (".") ? "" : ".00"));

        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);

        const auto& envelope = processor.getChain().getEnvelopeNoise();
        EXPECT_NEAR (c.attack ? envelope.attackCoefficient : envelope.releaseCoefficient,
                     chain::EnvelopeNoise::coefficientFor (c.expectedMs, sampleRate), 1.0e-6f);
    }

    // GAIN +18 dB at WET 0 is the input times 7.94, not capped at +12 dB.
    PreparedProcessor prepared (2);
    prepared.processor.wetParam->setValue (0.0f);
    prepared.processor.gainParam->setValue (prepared.processor.gainParam->getValueForText ("+18"));

    const auto input = drumHits (2, 1024);
    auto output = input;
    processInBlocks (prepared.processor, output, 1024);

    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * 7.943282f, 1.0e-5f);
}

TEST (ValuesOutsideTheRange, ARoomFarAboveTheRangeStillDecays)
{
    PreparedProcessor prepared (2);
    auto& processor = prepared.processor;
    processor.wetParam->setValue (1.0f);
    processor.mixParam->setValue (1.0f);
    // A room size far above 1 and a damping below 0 both push the reverb towards ringing on. Its
    // feedback has to be kept low enough to decay, or the level would hold or grow over the
    // seconds that follow.
    processor.roomSizeParam->setValue (processor.roomSizeParam->getValueForText ("50"));
    processor.dampingParam->setValue (processor.dampingParam->getValueForText ("-3"));

    // One hit, then eight seconds of silence.
    auto buffer = drumHits (2, (int) sampleRate * 8, 1 << 30);
    buffer.clear (0, 4000, buffer.getNumSamples() - 4000);
    buffer.clear (1, 4000, buffer.getNumSamples() - 4000);
    processInBlocks (processor, buffer, 512);

    ASSERT_TRUE (allFinite (buffer));
    // Compares half-second windows starting at 1 s and at 7 s. Requiring some level in the first
    // one keeps a silent reverb from passing.
    const auto early = buffer.getRMSLevel (0, (int) sampleRate, (int) sampleRate / 2);
    const auto late = buffer.getRMSLevel (0, (int) sampleRate * 7, (int) sampleRate / 2);
    EXPECT_GT (early, 0.0f);
    EXPECT_LT (late, early);
}

//==============================================================================
TEST (TailLength, TheOutputFallsSilentWithinTheReportedTailAndNotLongBefore)
{
    struct Case { const char* what; float releaseMs, roomSize, mix; };

    for (auto c : { Case { "defaults", 80.0f, 0.0f, 0.1f },
                    Case { "long release, dry reverb", 600.0f, 0.0f, 0.0f },
                    Case { "big room", 200.0f, 0.8f, 0.5f } })
    {
        SCOPED_TRACE (c.what);
        PreparedProcessor prepared (2);
        auto& processor = prepared.processor;
        processor.wetParam->setValue (1.0f);
        processor.releaseParam->setValue (processor.releaseParam->convertTo0to1 (c.releaseMs));
        processor.roomSizeParam->setValue (c.roomSize);
        processor.mixParam->setValue (c.mix);

        // Read after the parameters are set, since the tail depends on them. The limits are
        // asserted before the tail sizes the buffer, so a runaway value ends the test instead of
        // asking for a huge allocation.
        const auto tail = processor.getTailLengthSeconds();
        ASSERT_GT (tail, 0.1);
        ASSERT_LT (tail, 20.0);

        // Hits for half a second, then silence for the tail and a little more.
        const auto hitsEnd = (int) sampleRate / 2;
        const auto tailEnd = hitsEnd + (int) (tail * sampleRate);
        // A hit every 2205 samples, 50 ms, makes ten in the first half second. The extra quarter
        // second is the stretch examined after the tail.
        auto buffer = drumHits (2, tailEnd + (int) sampleRate / 4, 2205);

        for (int channel = 0; channel < 2; ++channel)
            buffer.clear (channel, hitsEnd, buffer.getNumSamples() - hitsEnd);

        processInBlocks (processor, buffer, 512);

        const auto peak = buffer.getMagnitude (0, 0, hitsEnd);
        const auto afterTail = buffer.getMagnitude (0, tailEnd, buffer.getNumSamples() - tailEnd);
        const auto halfwayStart = hitsEnd + (tailEnd - hitsEnd) / 2;
        const auto halfway = buffer.getMagnitude (0, halfwayStart, (int) sampleRate / 100);

        // The two bounds enclose the estimate: past the tail the output must be 80 dB below the
        // peak, while 10 ms taken halfway through must still be above -120 dB. Too short a tail
        // fails the first, a far too long one the second.
        EXPECT_LT (afterTail, peak * 1.0e-4f) << "the output still rings after the reported tail of " << tail << " s";
        EXPECT_GT (halfway, peak * 1.0e-6f) << "the reported tail of " << tail << " s is far too long";
    }
}

TEST (TailLength, HostsAreToldTheLongerTailOfLongerSettings)
{
    // No prepare and no block is needed: the tail follows from the parameter values alone, so a
    // host can ask at any time.
    OndravellAudioProcessor processor;
    const auto atDefaults = processor.getTailLengthSeconds();

    processor.releaseParam->setValue (1.0f);
    processor.roomSizeParam->setValue (1.0f);
    processor.mixParam->setValue (1.0f);
    const auto atLongest = processor.getTailLengthSeconds();

    processor.mixParam->setValue (0.0f);
    // With MIX at zero the reverb no longer lengthens the tail, and what remains comes from the
    // release of 1000 ms.
    const auto withoutReverb = processor.getTailLengthSeconds();

    EXPECT_GT (atDefaults, 0.2);
    EXPECT_GT (atLongest, 10.0 * atDefaults);
    EXPECT_LT (withoutReverb, atLongest);
    EXPECT_GT (withoutReverb, 1.0);

    // However absurd a restored value, the tail stays a length a host can count in samples.
    processor.releaseParam->setValue (std::numeric_limits<float>::infinity());
    processor.roomSizeParam->setValue (1.0e9f);
    processor.mixParam->setValue (1.0f);
    EXPECT_TRUE (std::isfinite (processor.getTailLengthSeconds()));
    // The tail is multiplied by the highest rate the chain runs at, where the sample count is
    // largest, and has to fit in an int.
    EXPECT_LE (processor.getTailLengthSeconds() * RattleChain::maxSampleRate, (double) std::numeric_limits<int>::max());
}

// Stricter than the test above, as the very first block counts too. Whatever memory a larger block
// or another channel count needs must be in place once prepareToPlay returns.
TEST (SignalChain, AllocatesNothingFromTheFirstBlockOnWhenBlocksOrChannelsChange)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    constexpr int announcedBlockSize = 512;

    struct Block
    {
        int numChannels, numSamples;
        bool newLayoutFirst = false;   // the host switches the buses to numChannels and prepares again
    };

    struct Case
    {
        const char* what;
        // The channel count the processor is prepared with. The blocks may have another one, as
        // some hosts hand over buffers that do not match the layout.
        int layoutChannels;
        std::vector<Block> blocks;
    };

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

            if (block.newLayoutFirst)
            {
                const auto layout = block.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                // Input and output change together because only equal layouts are supported. The
                // switch and the new prepare happen before counting starts, as they are allowed to
                // allocate.
                processor.setBusesLayout ({ { layout }, { layout } });
                processor.setRateAndBufferSizeDetails (sampleRate, announcedBlockSize);
                processor.prepareToPlay (sampleRate, announcedBlockSize);
            }

            auto buffer = drumHits (block.numChannels, block.numSamples);

            ScopedAllocationCounter allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.getCount(), 0u) << c.what << ", block " << i << " ("
                                                   << block.numChannels << " x " << block.numSamples << ")";
        }
    }
}
