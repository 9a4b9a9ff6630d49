/*
 * Pins what a host and the rest of the plug-in may rely on without listening to any sound: the
 * parameter table, the fixed answers to host queries, and the link between a parameter change and
 * the next block. The tests share nothing, as each builds its own processor. Control runs one way
 * through parametersChanged: setting a parameter raises it, and processBlock acts on it and lowers
 * it again. Index order matters throughout, because hosts and other tests address parameters by
 * position.
 */
#include "support/ProcessorFixture.h"

//==============================================================================
TEST (OndravellAudioProcessor, ExposesTheParameterTable)
{
    OndravellAudioProcessor processor;

    // defaultValue and initial are separate because GAIN starts at 1 dB while its default is 0 dB.
    // normalisedInitial follows from the range: linear for ATTACK, (8 - 0.01) / (100 - 0.01) =
    // 0.079908, but logarithmic for LP_PRE, ln (100 / 10) / ln (20000 / 10) = 0.302936.
    struct Row { const char* id; const char* name; const char* label; double minimum, maximum, defaultValue, initial; float normalisedInitial; };
    const Row table[] = {
        { "ATTACK",    "Attack",    "ms",    0.01,   100.0,    8.0,    8.0, 0.079908f },
        { "RELEASE",   "Release",   "ms",    0.01,  1000.0,   80.0,   80.0, 0.079991f },
        { "LP_PRE",    "LP Pre",    "Hz",   10.0,  20000.0,  100.0,  100.0, 0.302936f },
        { "LP_POST",   "LP Post",   "Hz",   10.0,  20000.0, 7000.0, 7000.0, 0.861882f },
        { "HP_POST",   "HP Post",   "Hz",   10.0,  20000.0,  450.0,  450.0, 0.500817f },
        { "ROOM_SIZE", "Room Size", "%",     0.0,      1.0,    0.0,    0.0, 0.0f },
        { "DAMPING",   "Damping",   "%",     0.0,      1.0,    1.0,    1.0, 1.0f },
        { "MIX",       "Mix",       "%",     0.0,      1.0,    0.1,    0.1, 0.1f },
        { "WIDTH",     "Width",     "%",     0.0,      1.0,    0.0,    0.0, 0.0f },
        { "PAN",       "Pan",       "",      0.0,      1.0,    0.5,    0.5, 0.5f },
        { "WET",       "Dry/Wet",   "%",     0.0,      1.0,    0.1,    0.1, 0.1f },
        { "GAIN",      "Gain",      "dB",  -12.0,     12.0,    0.0,    1.0, 0.541667f },
    };

    // Stops the test on a wrong count, since the loops below index both the table and the
    // processor up to 11.
    ASSERT_EQ (processor.getParameters().size(), 12);

    for (int index = 0; index < 12; ++index)
    {
        const auto& row = table[index];
        auto& parameter = parameterAt (processor, index);
        SCOPED_TRACE (row.id);

        EXPECT_EQ (parameter.getParameterIndex(), index);
        EXPECT_EQ (parameter.id, row.id);
        EXPECT_EQ (parameter.getName (100), row.name);
        EXPECT_EQ (parameter.getLabel(), row.label);
        EXPECT_NEAR (parameter.getValue(), row.normalisedInitial, 1.0e-6f);

        // The class decides how strictly a row is compared. Linear parameters hold floats, so the
        // table's doubles are narrowed first and compared with float tolerance; logarithmic ones
        // hold doubles and must match exactly.
        if (auto* linear = dynamic_cast<CustomAudioParameterFloat*> (&parameter))
        {
            EXPECT_FLOAT_EQ (linear->range.start, (float) row.minimum);
            EXPECT_FLOAT_EQ (linear->range.end, (float) row.maximum);
            EXPECT_FLOAT_EQ (linear->defaultValue, (float) row.defaultValue);
            EXPECT_FLOAT_EQ (linear->value.get(), (float) row.initial);
        }
        else if (auto* logarithmic = dynamic_cast<CustomAudioParameterDoubleLog*> (&parameter))
        {
            EXPECT_EQ (logarithmic->minValue, row.minimum);
            EXPECT_EQ (logarithmic->maxValue, row.maximum);
            EXPECT_EQ (logarithmic->defaultValue, row.defaultValue);
            EXPECT_EQ (logarithmic->value.get(), row.initial);
        }
        else
        {
            ADD_FAILURE() << "unexpected parameter class";
        }
    }

    // The default of 0 dB sits in the middle of -12 to 12, hence 0.5, while the current value of 1
    // dB gives 13 / 24 = 0.541667.
    EXPECT_FLOAT_EQ (processor.gainParam->getDefaultValue(), 0.5f);

    // Listed in table order, so that a member pointing at the wrong parameter, or two members
    // swapped, fails here with its index.
    const juce::Array<CustomAudioParameterGeneral*> pointers { processor.attackParam, processor.releaseParam, processor.lpPreParam,
                                                               processor.lpPostParam, processor.hpPostParam, processor.roomSizeParam,
                                                               processor.dampingParam, processor.mixParam, processor.widthParam,
                                                               processor.panParam, processor.wetParam, processor.gainParam };
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ (pointers[index], &parameterAt (processor, index)) << index;
}

TEST (OndravellAudioProcessor, AnswersTheHost)
{
    OndravellAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Ondravell");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2) << "a new instance is stereo in, stereo out";
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Equal input and output is not enough for a layout to be accepted: 5.1 to 5.1 is refused just
    // like the two mixed mono and stereo cases.
    struct LayoutCase { juce::AudioChannelSet in, out; bool supported; };
    for (const auto& c : { LayoutCase { mono, mono, true }, LayoutCase { stereo, stereo, true },
                           LayoutCase { mono, stereo, false }, LayoutCase { stereo, mono, false },
                           LayoutCase { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The flag is a plain on/off state, not a count, so the test checks both that a single change
// raises it and that many changes are settled by one block.
TEST (OndravellAudioProcessor, EveryChangeRaisesTheRecomputeFlagOnce)
{
    OndravellAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    EXPECT_TRUE (processor.parametersChanged) << "the first block brings the chain into line";
    // A new AudioBuffer holds uninitialised samples, so it is cleared before it is processed.
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.parametersChanged);

    for (auto* parameter : processor.getParameters())
    {
        // Lowered by hand so that the parameter before this one cannot make the check pass.
        // Writing back the value already held must still raise the flag; callers use that to force
        // an update.
        processor.parametersChanged = false;
        parameter->setValue (parameter->getValue());
        EXPECT_TRUE (processor.parametersChanged) << parameter->getName (100);
    }

    for (int i = 0; i < 50; ++i)
        processor.releaseParam->setValueNotifyingHost ((float) i / 50.0f);

    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.parametersChanged) << "one block clears any number of changes";
}
