#include "plugin/EmbeddedImpulseResponse.h"

#include <gtest/gtest.h>

TEST (ImpulseResponse, EmbeddedWavDecodesAsExpected)
{
    const auto response = chain::EmbeddedImpulseResponse::decode();
    const auto& samples = response.samples;
    ASSERT_EQ (samples.getNumChannels(), 2);
    EXPECT_EQ (response.sampleRate, 44100.0);
    ASSERT_EQ (samples.getNumSamples(), 9228);
    // Its level is part of its design: a hit at full scale drives the envelope to about half
    // its limit (tools/make_snare_ir.py).
    EXPECT_NEAR (juce::Decibels::gainToDecibels (samples.getMagnitude (0, 0, 9228)), -9.1f, 0.1f);

    for (int i = 0; i < 9228; ++i)
        ASSERT_EQ (samples.getSample (0, i), samples.getSample (1, i)) << "channels differ at " << i;
}
