#include "support/FreshState.h"
#include "support/ProcessorFixture.h"
#include "plugin/state/XmlTextCheck.h"

#include <cstring>

namespace
{
    juce::Array<float> normalisedValues (OndravellAudioProcessor& processor)
    {
        juce::Array<float> values;
        for (auto* parameter : processor.getParameters())
            values.add (parameter->getValue());
        return values;
    }

    void moveEveryKnob (OndravellAudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValue (0.77f);
    }
}

TEST (StateBlob, FreshInstanceSavesTheExactBlob)
{
    OndravellAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    ASSERT_EQ (std::strlen (freshStateText), 309u);
    ASSERT_EQ (blob.getSize(), 318u);
    EXPECT_EQ (blob, blobFromText (freshStateText));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.begin()), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.begin() + 4), 309u);
    EXPECT_EQ (blob[317], 0);
}

TEST (StateBlob, RoundTripRestoresEveryParameterAndNotifiesTheHost)
{
    OndravellAudioProcessor source;
    source.lpPostParam->setValue (0.123f);
    source.gainParam->setValue (0.9f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    OndravellAudioProcessor target;
    moveEveryKnob (target);
    HostNotificationCounter host;
    target.addListener (&host);
    target.parametersChanged = false;

    target.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (normalisedValues (target), normalisedValues (source));
    EXPECT_TRUE (target.parametersChanged);
    EXPECT_EQ (host.calls, 12);
    target.removeListener (&host);
}

TEST (StateBlob, AcceptsPartialAndOddButWellFormedBlobs)
{
    struct Case { const char* xml; int changedIndex; float expected; };
    const Case cases[] = {
        { "<ondravell MIX=\"0.5\"/>",                        7, 0.5f },   // tag compared without case
        { "<ONDRAVELL MIX=\"0.5\"/>",                        7, 0.5f },   // one attribute: the rest keep their values
        { "<ONDRAVELL LP_PRE=\"1.5\"/>",                     2, 1.0f },   // logarithmic values are limited
        { "<ONDRAVELL LP_PRE=\"abc\"/>",                     2, 0.0f },   // text that is no number reads as 0
        { "<ONDRAVELL WET=\"1.5\" UNKNOWN=\"3\"><x/></ONDRAVELL>", 10, 1.5f }, // linear values pass through; extras ignored
        { "<ONDRAVELL mix=\"0.9\"/>",                       -1, 0.0f },   // attribute names are case-sensitive
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        OndravellAudioProcessor processor;
        const auto before = normalisedValues (processor);
        HostNotificationCounter host;
        processor.addListener (&host);
        processor.parametersChanged = false;

        const auto blob = blobFromText (c.xml);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        auto expected = before;
        if (c.changedIndex >= 0)
            expected.set (c.changedIndex, c.expected);

        EXPECT_EQ (normalisedValues (processor), expected);
        EXPECT_TRUE (processor.parametersChanged);
        EXPECT_EQ (host.calls, 12) << "every parameter is notified, even unchanged ones";
        processor.removeListener (&host);
    }

    OndravellAudioProcessor processor;
    const auto blob = blobFromText ("<ONDRAVELL LP_PRE=\"abc\"/>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.lpPreParam->value.get(), 10.0);
}

TEST (StateBlob, IgnoresEverythingElse)
{
    const auto valid = blobFromText (freshStateText);

    auto wrongMagic = valid;
    wrongMagic[0] = 'X';

    const auto withLength = [&valid] (juce::uint32 length)
    {
        auto copy = valid;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        copy.copyFrom (&littleEndian, 4, sizeof (littleEndian));
        return copy;
    };

    auto tooLong = withLength (100000);
    tooLong.setSize (200);
    const auto negativeLength = withLength (0x80000000u);
    const auto zeroLength = withLength (0);

    const juce::MemoryBlock eightBytes (valid.getData(), 8);

    struct Case { const char* what; juce::MemoryBlock data; };
    const Case cases[] = {
        { "eight bytes",              eightBytes },
        { "wrong magic",              wrongMagic },
        { "length beyond the data",   tooLong },
        { "negative length",          negativeLength },
        { "zero length",              zeroLength },
        { "another tag",              blobFromText ("<OTHER MIX=\"0.5\"/>") },
        { "not XML",                  blobFromText ("MIX=0.5") },
        { "empty",                    {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OndravellAudioProcessor processor;
        moveEveryKnob (processor);
        const auto before = normalisedValues (processor);
        HostNotificationCounter host;
        processor.addListener (&host);
        processor.parametersChanged = false;

        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());

        EXPECT_EQ (normalisedValues (processor), before);
        EXPECT_FALSE (processor.parametersChanged);
        EXPECT_EQ (host.calls, 0);
        processor.removeListener (&host);
    }
}

//==============================================================================
/* Corrupt projects reach JUCE's XML parser through setStateInformation. Texts like
   these, all malformed, make it read past its buffer, loop forever or build invalid
   strings; they are refused like any other unreadable state, and nothing changes. */
TEST (HostileState, TextTheXmlParserMishandlesIsRefused)
{
    // Each level of nesting is a level of recursion in the parser: a hundred thousand
    // overflow an 8 MB stack. After a stray quote the parser ends the element and reads
    // on, so the levels behind one are no quoted value.
    std::string levels;

    for (int level = 0; level < 100000; ++level)
        levels += "<a>";

    const auto deeplyNested = "<ONDRAVELL MIX=\"0.5\">" + levels;
    const auto nestedBehindAStrayQuote = "<ONDRAVELL MIX=\"0.5\"><b \">" + levels + "\"/>";

    const std::string texts[] = {
        "<ONDRAVELL MIX=\"0.5\"><c>&#x",                         // a reference cut off at the end of the data
        "<ONDRAVELL MIX=\"0.5\"><?pi?>text</ONDRAVELL>",         // an instruction inside the element, then text
        "<ONDRAVELL MIX=\"0.5\"/>\xc1\x81",                       // an overlong UTF-8 form
        "<ONDRAVELL MIX=\"0.5\">\xf0",                            // a lead byte without its continuation bytes
        "<ONDRAVELL MIX=\"0.5\"/>\xed\xa0\x80",                   // a surrogate
        "<ONDRAVELL MIX=\"0.5\">&<c>&#x;</ONDRAVELL>",            // an unknown name that the parser parses again
        "<!DOCTYPE d [<!ENTITY e \"<c>&#x\">]><ONDRAVELL MIX=\"0.5\">&e;</ONDRAVELL>",
        "<ONDRAVELL MIX=\"0.5\">&#xD800;</ONDRAVELL>",           // a reference to no character
        deeplyNested,
        nestedBehindAStrayQuote,
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (juce::String::fromUTF8 (text.data(), (int) juce::jmin (text.size(), (size_t) 80)).quoted());

        OndravellAudioProcessor processor;
        HostNotificationCounter host;
        processor.addListener (&host);
        processor.parametersChanged = false;

        const auto blob = StateBlob::frame (text.data(), text.size());
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_FALSE (processor.parametersChanged);
        EXPECT_EQ (host.calls, 0);
        EXPECT_FLOAT_EQ (processor.mixParam->value.get(), 0.1f);
        processor.removeListener (&host);
    }
}

TEST (HostileState, WellFormedTextAroundTheElementIsStillAccepted)
{
    // A declaration, a comment, children nested as deep as is let through, text,
    // references and non-ASCII text are not ours, but they are XML, and the element's
    // attributes count.
    const auto text = juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->"
                                              "<ondravell MIX=\"0.5\"><child a=\"1\" b='<c><c>'/>caf\xc3\xa9 &amp; &#x41;"
                                              "<![CDATA[<c><c>]]><!-- <c><c> -->")
                    + juce::String::repeatedString ("<n>", XmlTextCheck::maxNestingDepth - 1)
                    + juce::String::repeatedString ("</n>", XmlTextCheck::maxNestingDepth - 1) + "</ondravell>";
    OndravellAudioProcessor processor;
    processor.parametersChanged = false;

    const auto blob = blobFromText (text);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_TRUE (processor.parametersChanged);
    EXPECT_FLOAT_EQ (processor.mixParam->value.get(), 0.5f);
}
