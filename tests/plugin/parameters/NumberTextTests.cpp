#include "support/NonFinite.h"
#include "support/ProcessorFixture.h"
#include "plugin/parameters/NumberText.h"

/* JUCE's number parser overflows an int on an exponent of ten or more digits, which
   hosts' text entry and saved states can hand over. */
TEST (HostileText, NumbersReadAsJuceReadsThemWithoutItsOverflow)
{
    for (auto text : { "0", "-12.5 dB", "  3e2", "1e38", "1e400", "-1e-400", "0x10", "abc", "", "+7", "nan", "-inf",
                       "99999999999999999999", "1e000000000000000003", "1e999999999", "2.5E-0000000000000000000001" })
        EXPECT_TRUE (sameValue (NumberText::readDouble (text), juce::String (text).getDoubleValue())) << text;

    struct Case { const char* text; double expected; };
    for (auto c : { Case { "1e99999999999", (double) infinity }, Case { "-1e99999999999", (double) -infinity },
                    Case { "1e-99999999999", 0.0 }, Case { "5e+12345678901234567890 Hz", (double) infinity } })
        EXPECT_EQ (NumberText::readDouble (c.text), c.expected) << c.text;

    OndravellAudioProcessor processor;
    // JUCE's parser reads the overlong UTF-8 form C1 85 as an "E".
    const auto overlongExponent = juce::String::fromUTF8 ("2\xc1\x85" "12345678901", 14);
    EXPECT_EQ (NumberText::readDouble (overlongExponent), (double) infinity);

    EXPECT_EQ (processor.lpPreParam->getValueForText ("1e99999999999"), 1.0f);
    EXPECT_EQ (processor.lpPreParam->getValueForText ("1e-99999999999"), 0.0f);

    const auto blob = blobFromText ("<ONDRAVELL LP_PRE=\"1e99999999999\" GAIN=\"-1e99999999999\"/>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.lpPreParam->value.get(), 20000.0);
    EXPECT_EQ (processor.gainParam->value.get(), -infinity);
}
