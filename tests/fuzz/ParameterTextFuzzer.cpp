/*  Feeds arbitrary text to getValueForText of every parameter class, as a host's
    text entry or the editor would, and then the resulting value to getText and
    setValue. Nothing may crash or run into undefined behaviour; the classes that
    limit their range (logarithmic, integer, on/off, choice) must answer with a
    normalised value inside 0..1, keep their plain value inside the range, and
    read their own text back to the same value. The linear class passes any
    number through by design and is only run for crashes.
*/

#include "plugin/parameters/CustomAudioParameters.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
    [[noreturn]] void fail (const char* what, const juce::String& parameter, const juce::String& text)
    {
        std::fprintf (stderr, "\nparameter text broke its contract: %s (%s, text \"%s\")\n",
                      what, parameter.toRawUTF8(), text.toRawUTF8());
        std::abort();
    }

    void checkNormalised (float value, const juce::String& parameter, const juce::String& text)
    {
        if (! (value >= 0.0f && value <= 1.0f))
            fail ("a limited class gives a value outside 0..1", parameter, text);
    }

    /** Host strings are valid Unicode; bytes that are not valid UTF-8 are read as Latin-1. */
    juce::String textFrom (const std::uint8_t* data, size_t size)
    {
        const auto* bytes = reinterpret_cast<const char*> (data);

        if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
            return juce::String::fromUTF8 (bytes, (int) size);

        juce::String text;

        for (size_t i = 0; i < size; ++i)
            if (data[i] != 0)
                text += juce::String::charToString ((juce::juce_wchar) data[i]);

        return text;
    }

    struct Family
    {
        CustomAudioParameterFloat linear { "RELEASE", "Release", 0.01f, 1000.0f, 80.0f, 80.0f, 2, [] {}, "ms" };
        CustomAudioParameterFloat gain { "GAIN", "Gain", -12.0f, 12.0f, 0.0f, 1.0f, 2, [] {}, "dB" };
        CustomAudioParameterDoubleLog logarithmic { "LP_PRE", "LP Pre", 10.0, 20000.0, 100.0, 100.0, 3, [] {}, "Hz" };
        CustomAudioParameterInt steps { "STEPS", "Steps", -5, 100, 3, 3, [] {}, "" };
        CustomAudioParameterInt wide { "WIDE", "Wide", -1000000, 1000000, 0, 0, [] {}, "" };
        CustomAudioParameterBool toggle { "TOGGLE", "Toggle", false, false, "Off", "On", [] {}, "" };
        CustomAudioParameterChoice choice { "MODE", "Mode", { "Low", "Mid", "High" }, 1, 1, [] {}, "" };
        CustomAudioParameterChoice single { "ONLY", "Only", { "Only" }, 0, 0, [] {}, "" };
    };

    void checkLogarithmic (CustomAudioParameterDoubleLog& parameter, const juce::String& text, int maximumLength)
    {
        const auto value = parameter.getValueForText (text);
        checkNormalised (value, parameter.id, text);

        // Three decimals of a plain value of at least 10 read back to within a few
        // millionths of the normalised value.
        const auto shown = parameter.getText (value, 1000);
        if (std::abs (parameter.getValueForText (shown) - value) > 1.0e-5f)
            fail ("its own text does not read back", parameter.id, text);

        parameter.getText (value, maximumLength);
        parameter.setValue (value);
        const auto plain = parameter.value.get();

        if (! (plain >= parameter.minValue && plain <= parameter.maxValue))
            fail ("the plain value left the range", parameter.id, text);

        checkNormalised (parameter.getValue(), parameter.id, text);
    }

    void checkInt (CustomAudioParameterInt& parameter, const juce::String& text, int maximumLength)
    {
        const auto value = parameter.getValueForText (text);
        checkNormalised (value, parameter.id, text);

        if (parameter.getValueForText (parameter.getText (value, maximumLength)) != value)
            fail ("its own text does not read back", parameter.id, text);

        parameter.setValue (value);
        const auto plain = parameter.value.get();

        if (plain < parameter.minValue || plain > parameter.maxValue)
            fail ("the plain value left the range", parameter.id, text);

        checkNormalised (parameter.getValue(), parameter.id, text);
    }

    void checkChoice (CustomAudioParameterChoice& parameter, const juce::String& text, int maximumLength)
    {
        const auto value = parameter.getValueForText (text);
        checkNormalised (value, parameter.id, text);

        // An unmatched text reads as 0, which selects the first choice as its centre does.
        const auto shown = parameter.getText (value, maximumLength);
        if (! parameter.choices.contains (shown) || parameter.toPlain (parameter.getValueForText (shown)) != parameter.toPlain (value))
            fail ("its own text does not select the same choice", parameter.id, text);

        parameter.setValue (value);
        const auto index = parameter.value.get();

        if (index < 0 || index >= parameter.choices.size())
            fail ("the index left the list", parameter.id, text);
    }
}

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static Family family;

    const auto text = textFrom (data, size);
    const auto maximumLength = (int) (size % 24) - 4;

    for (auto* linear : { &family.linear, &family.gain })
    {
        const auto value = linear->getValueForText (text);
        linear->getText (value, maximumLength);
        linear->setValue (value);
        linear->getValue();
    }

    checkLogarithmic (family.logarithmic, text, maximumLength);
    checkInt (family.steps, text, maximumLength);
    checkInt (family.wide, text, maximumLength);
    checkChoice (family.choice, text, maximumLength);
    checkChoice (family.single, text, maximumLength);

    const auto toggle = family.toggle.getValueForText (text);
    checkNormalised (toggle, family.toggle.id, text);
    family.toggle.setValue (toggle);

    if (family.toggle.getText (toggle, maximumLength) != (toggle > 0.5f ? "On" : "Off"))
        fail ("the on/off text does not follow the value", family.toggle.id, text);

    return 0;
}
