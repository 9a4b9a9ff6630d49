/*
 * Pins down how each kind of custom parameter converts between the host's normalised value, the
 * plain value and text, and what it does with input out of range, not finite or not understood.
 * The kinds differ on purpose in these tests: the float lets values beyond its range through,
 * while the logarithmic, integer and choice kinds limit them. Where a counter is passed in, it
 * also shows when the change callback fires.
 */
#include "support/NonFinite.h"
#include "plugin/parameters/CustomAudioParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Counts how often a parameter reports a change. The callback captures this object's address,
    // so a counter must stay in place and outlive its parameters; the tests declare it before
    // them.
    struct CallbackCounter
    {
        int calls = 0;
        std::function<void()> callback() { return [this] { ++calls; }; }
    };
}

//==============================================================================
TEST (CustomAudioParameterFloat, ConvertsLinearlyWithoutLimits)
{
    CallbackCounter counter;
    CustomAudioParameterFloat attack ("ATTACK", "Attack", 0.01f, 100.0f, 8.0f, 8.0f, 2, counter.callback(), "ms");
    CustomAudioParameterFloat unit ("MIX", "Mix", 0.0f, 1.0f, 0.1f, 0.1f, 2, counter.callback(), "%");

    EXPECT_EQ (counter.calls, 0) << "construction fires no callback";
    EXPECT_FLOAT_EQ (attack.getValue(), (8.0f - 0.01f) / (100.0f - 0.01f));

    struct Case { float normalised; float plain; };
    for (auto c : { Case { 0.0f, 0.0f }, Case { 0.5f, 0.5f }, Case { 1.5f, 1.5f }, Case { -0.25f, -0.25f } })
    {
        unit.setValue (c.normalised);
        EXPECT_FLOAT_EQ (unit.value.get(), c.plain);
        EXPECT_FLOAT_EQ (unit.getValue(), c.normalised) << "no clamping at " << c.normalised;
    }

    attack.setValue (0.08f);
    // 0.01 + 0.08 * 99.99 = 8.0092. Its text is first rounded to two decimals, "8.01", and then
    // cut to the length asked for, so three characters give "8.0".
    EXPECT_NEAR (attack.value.get(), 8.0092f, 1.0e-4f);
    EXPECT_EQ (attack.getText (0.08f, 100), "8.01");
    EXPECT_EQ (attack.getText (0.08f, 3), "8.0");
    EXPECT_EQ (attack.getText (0.08f, 0), "");
    EXPECT_FLOAT_EQ (attack.getDefaultValue(), attack.convertTo0to1 (8.0f));
    EXPECT_EQ (attack.getNumSteps(), 2147483647);
}

TEST (CustomAudioParameterFloat, ParsesTextAsPlainValue)
{
    CustomAudioParameterFloat gain ("GAIN", "Gain", -12.0f, 12.0f, 0.0f, 1.0f, 2, [] {}, "dB");

    // The unit after a number is ignored, and the result is not limited: "24" gives (24 + 12) / 24
    // = 1.5. Text without a number reads as plain 0, which is the middle of this range.
    struct Case { const char* text; float expected; };
    for (auto c : { Case { "0", 0.5f }, Case { "12", 1.0f }, Case { "-12 dB", 0.0f },
                    Case { "24", 1.5f }, Case { "abc", 0.5f }, Case { "-200", (-200.0f + 12.0f) / 24.0f } })
        EXPECT_FLOAT_EQ (gain.getValueForText (c.text), c.expected) << c.text;

    CustomAudioParameterFloat release ("RELEASE", "Release", 0.01f, 1000.0f, 80.0f, 80.0f, 2, [] {}, "ms");
    // Plain 0 gives (0 - 0.01) / 999.99, just under 0, and it is not raised to the minimum.
    EXPECT_LT (release.getValueForText ("not a number"), 0.0f) << "plain 0 lies below the range";
}

//==============================================================================
TEST (CustomAudioParameterDoubleLog, MapsDecadesAndLimitsToRange)
{
    CallbackCounter counter;
    CustomAudioParameterDoubleLog lpPre ("LP_PRE", "LP Pre", 10.0, 20000.0, 100.0, 100.0, 3, counter.callback(), "Hz");

    // The position is counted in decades: 100 is one decade above 10, and the whole range spans
    // log10 (2000) = 3.301 of them, so 1 / 3.301 = 0.30294.
    EXPECT_NEAR (lpPre.getValue(), 1.0 / std::log10 (2000.0), 1.0e-6);
    EXPECT_NEAR (lpPre.getDefaultValue(), 0.30294f, 1.0e-5f);
    EXPECT_EQ (lpPre.getText (lpPre.getValue(), 100), "100.000");
    EXPECT_EQ (lpPre.getText (lpPre.getValue(), 4), "100.");

    struct Case { float normalised; double plain; float readBack; };
    // Halfway is the geometric mean of the ends, about 447.2. NaN goes to the minimum, and the
    // infinities go to the end on their side.
    for (auto c : { Case { 0.5f, std::sqrt (10.0 * 20000.0), 0.5f }, Case { 1.5f, 20000.0, 1.0f },
                    Case { -1.0f, 10.0, 0.0f }, Case { notANumber, 10.0, 0.0f }, Case { infinity, 20000.0, 1.0f },
                    Case { -infinity, 10.0, 0.0f } })
    {
        lpPre.setValue (c.normalised);
        EXPECT_NEAR (lpPre.value.get(), c.plain, c.plain * 1.0e-6) << c.normalised;
        EXPECT_NEAR (lpPre.getValue(), c.readBack, 1.0e-6f) << c.normalised;
    }

    // One call for each setValue, changed or not: the NaN case sets the 10.0 that the case before
    // it left.
    EXPECT_EQ (counter.calls, 6);

    struct TextCase { const char* text; float expected; };
    // Unlike the float's, text results are limited: "abc" reads as 0, which is below 10, and so
    // gives exactly 0.
    for (auto c : { TextCase { "20000", 1.0f }, TextCase { "30000", 1.0f }, TextCase { "5", 0.0f },
                    TextCase { "abc", 0.0f }, TextCase { "100", (float) (1.0 / std::log10 (2000.0)) } })
        EXPECT_FLOAT_EQ (lpPre.getValueForText (c.text), c.expected) << c.text;
}

//==============================================================================
TEST (CustomAudioParameterInt, RoundsHalvesToEvenAndLimits)
{
    CustomAudioParameterInt steps ("STEPS", "Steps", 0, 10, 3, 3, [] {}, "");

    struct Case { float normalised; int plain; };
    // Ties go to the even number: 2.5 to 2, 3.5 and 4.5 both to 4. 1.0e30 lies far outside an int,
    // so it has to be limited before it is converted.
    for (auto c : { Case { 0.25f, 2 }, Case { 0.45f, 4 }, Case { 0.35f, 4 }, Case { 1.0f, 10 },
                    Case { 2.0f, 10 }, Case { -1.0f, 0 }, Case { notANumber, 0 }, Case { infinity, 10 }, Case { 1.0e30f, 10 } })
    {
        steps.setValue (c.normalised);
        EXPECT_EQ (steps.value.get(), c.plain) << c.normalised;
    }

    EXPECT_FLOAT_EQ (steps.getValueForText ("5"), 0.5f);
    EXPECT_FLOAT_EQ (steps.getValueForText ("50"), 1.0f);
    EXPECT_FLOAT_EQ (steps.getValueForText ("x"), 0.0f);
    EXPECT_EQ (steps.getText (0.7f, 0), "7") << "integer text is not cut";
    EXPECT_FLOAT_EQ (steps.getDefaultValue(), 0.3f);
}

//==============================================================================
TEST (CustomAudioParameterBool, SwitchesAboveHalf)
{
    CallbackCounter counter;
    CustomAudioParameterBool bypass ("BYPASS", "Bypass", false, false, "Off", "On", counter.callback(), "");

    // Exactly half is still off. This call leaves the value as it was, yet it is one of the two
    // callbacks counted below.
    bypass.setValue (0.5f);
    EXPECT_FALSE (bypass.value);
    bypass.setValue (0.5001f);
    EXPECT_TRUE (bypass.value);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_EQ (counter.calls, 2);

    // The word "true" does not switch it on, but a number such as "2" does. The length limit of 1
    // leaves "On" and "Off" whole.
    EXPECT_EQ (bypass.getValueForText ("true"), 0.0f);
    EXPECT_EQ (bypass.getValueForText ("2"), 1.0f);
    EXPECT_EQ (bypass.getText (0.9f, 1), "On");
    EXPECT_EQ (bypass.getText (0.1f, 1), "Off");
    EXPECT_EQ (bypass.getNumSteps(), 2);
}

//==============================================================================
TEST (CustomAudioParameterChoice, SelectsBucketsAndReportsTheirCentres)
{
    CustomAudioParameterChoice mode ("MODE", "Mode", { "Soft", "Medium", "Hard" }, 1, 1, [] {}, "");

    struct Case { float normalised; int index; };
    // Three choices split 0 to 1 into thirds: 0.66 * 3 = 1.98 falls in bucket 1, and 1.0 * 3 = 3
    // is limited to the last index, 2.
    for (auto c : { Case { 1.0f, 2 }, Case { 0.66f, 1 }, Case { -0.2f, 0 }, Case { notANumber, 0 },
                    Case { 1.0e30f, 2 }, Case { -infinity, 0 } })
    {
        mode.setValue (c.normalised);
        EXPECT_EQ (mode.value.get(), c.index) << c.normalised;
    }

    mode.setValue (1.0f);
    // The value read back is the bucket's centre, (2 + 0.5) / 3 = 5/6, and not the 1.0 that was
    // set. A centre lies well away from the bucket's edges, so setting it again selects the same
    // choice.
    EXPECT_FLOAT_EQ (mode.getValue(), 5.0f / 6.0f);
    EXPECT_FLOAT_EQ (mode.getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (mode.getValueForText ("Hard"), 5.0f / 6.0f);
    // An unmatched name gives plain 0, which is not the first choice's centre of 1/6 but still
    // selects that choice.
    EXPECT_FLOAT_EQ (mode.getValueForText ("hard"), 0.0f) << "exact, case-sensitive match";
    EXPECT_EQ (mode.getText (0.4f, 0), "Medium");
    EXPECT_EQ (mode.getNumSteps(), 3);

    // With no choices there is no entry to look up, so the text must come out empty.
    CustomAudioParameterChoice empty ("NONE", "None", {}, 0, 0, [] {}, "");
    EXPECT_EQ (empty.getText (0.5f, 10), "");
}

//==============================================================================
TEST (CustomAudioParameterGeneral, NamesLabelsAndFlags)
{
    CustomAudioParameterFloat pan ("PAN", "Pan", 0.0f, 1.0f, 0.5f, 0.5f, 2, [] {}, "");

    // A length of zero or less gives an empty name; a length beyond the name gives all of it.
    EXPECT_EQ (pan.getName (0), "");
    EXPECT_EQ (pan.getName (-3), "");
    EXPECT_EQ (pan.getName (2), "Pa");
    EXPECT_EQ (pan.getName (100), "Pan");
    EXPECT_EQ (pan.getLabel(), "");
    EXPECT_EQ (pan.getParameterID(), "PAN");
    EXPECT_TRUE (pan.isAutomatable());
    EXPECT_FALSE (pan.isMetaParameter());
    EXPECT_FALSE (pan.isOrientationInverted());
}
