/*
 * Converts between the normalised 0..1 numbers a JUCE host works with and the plain values stored
 * here, for linear, logarithmic, whole-number, on/off and list parameters that share one base for
 * id, name and label. A host write arrives in setValue, which turns it into a plain value, stores
 * it and then runs the constructor's callback; getValue goes back from the stored value. The text
 * methods work on the number or text passed in and store nothing. The callback must not be empty,
 * since setValue calls it without a test.
 */
#include "CustomAudioParameters.h"
#include "NumberText.h"

#include <cmath>

namespace
{
    // A negative maximum counts as 0 and gives an empty string; a text shorter than the maximum
    // comes back whole.
    juce::String cutTo (const juce::String& text, int maximumStringLength)
    {
        return text.substring (0, juce::jmax (0, maximumStringLength));
    }

    // Equal steps of the normalised value multiply the plain one by equal ratios: with 100 to
    // 10000, 0.5 gives 100 * 100^0.5 = 1000, and the second function takes 1000 back to 0.5. Both
    // ends must be positive, and the two functions do no limiting themselves.
    juce::NormalisableRange<float> logarithmicRange (double minValue, double maxValue)
    {
        return { (float) minValue, (float) maxValue,
                 [] (float start, float end, float normalised)
                 {
                     return (float) ((double) start * std::pow ((double) end / (double) start, (double) normalised));
                 },
                 [] (float start, float end, float plain)
                 {
                     return (float) (std::log ((double) plain / (double) start) / std::log ((double) end / (double) start));
                 } };
    }

    juce::NormalisableRange<float> stepRange (int minValue, int maxValue)
    {
        // The end is kept at least one above the start, because a NormalisableRange must not be
        // empty: a list of one entry asks for 0 to 0 and gets 0 to 1.
        return { (float) minValue, (float) juce::jmax (minValue + 1, maxValue), 1.0f };
    }
}

//==============================================================================
CustomAudioParameterGeneral::CustomAudioParameterGeneral (juce::String parameterId, juce::String parameterName, juce::String parameterLabel)
    : juce::RangedAudioParameter (juce::ParameterID { parameterId },
                                  parameterName,
                                  juce::AudioProcessorParameterWithIDAttributes().withLabel (parameterLabel)),
      id (std::move (parameterId))
{
}

juce::String CustomAudioParameterGeneral::getName (int maximumStringLength) const
{
    return cutTo (name, maximumStringLength);
}

juce::String CustomAudioParameterGeneral::getLabel() const
{
    return label;
}

//==============================================================================
CustomAudioParameterFloat::CustomAudioParameterFloat (juce::String parameterId, juce::String parameterName,
                                                      float minValue, float maxValue, float defaultPlainValue, float initialValue,
                                                      int textDecimals, std::function<void()> valueCallback, juce::String parameterLabel)
    : CustomAudioParameterGeneral (std::move (parameterId), std::move (parameterName), std::move (parameterLabel)),
      value (initialValue),
      defaultValue (defaultPlainValue),
      range (minValue, maxValue),
      decimals (textDecimals),
      callback (std::move (valueCallback))
{
    // Checked in debug builds only. The initial value is stored as given, without a check against
    // the range.
    jassert (minValue != maxValue);
}

float CustomAudioParameterFloat::getValue() const                  { return convertTo0to1 (value.get()); }
float CustomAudioParameterFloat::getDefaultValue() const           { return convertTo0to1 (defaultValue); }
// JUCE's default step count tells the host that the parameter is continuous.
int CustomAudioParameterFloat::getNumSteps() const                 { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

void CustomAudioParameterFloat::setValue (float newValue)
{
    // Stored before the callback runs, so that a callback reading this parameter finds the new
    // value. The callback runs on the thread that called setValue, even if the value is the same
    // as before.
    value.exchange (convertFrom0to1 (newValue));
    callback();
}

juce::String CustomAudioParameterFloat::getText (float normalisedValue, int maximumStringLength) const
{
    return cutTo (juce::String (convertFrom0to1 (normalisedValue), decimals), maximumStringLength);
}

float CustomAudioParameterFloat::getValueForText (const juce::String& text) const
{
    // The text is read as a plain value, in the parameter's own unit, and only then mapped to a
    // normalised one.
    return convertTo0to1 ((float) NumberText::readDouble (text));
}

//==============================================================================
CustomAudioParameterDoubleLog::CustomAudioParameterDoubleLog (juce::String parameterId, juce::String parameterName,
                                                              double minPlainValue, double maxPlainValue, double defaultPlainValue, double initialValue,
                                                              int textDecimals, std::function<void()> valueCallback, juce::String parameterLabel)
    : CustomAudioParameterGeneral (std::move (parameterId), std::move (parameterName), std::move (parameterLabel)),
      value (initialValue),
      defaultValue (defaultPlainValue),
      minValue (minPlainValue),
      maxValue (maxPlainValue),
      decimals (textDecimals),
      callback (std::move (valueCallback)),
      plainRange (logarithmicRange (minPlainValue, maxPlainValue))
{
    // The conversions take the logarithm of both ends and divide by the difference, so the ends
    // must be positive and must differ.
    jassert (0.0 < minValue && minValue < maxValue);
}

// Both conversions below pass through here: setValue can therefore store only values inside the
// range, and toNormalised never takes the logarithm of zero or a negative number. Infinities land
// on the ends.
double CustomAudioParameterDoubleLog::limitToRange (double plain) const noexcept
{
    // A NaN compares false both ways; it must not slip through into the stored value.
    if (std::isnan (plain))
        return minValue;

    if (minValue > plain)
        return minValue;

    if (plain > maxValue)
        return maxValue;

    return plain;
}

double CustomAudioParameterDoubleLog::toPlain (double normalised) const noexcept
{
    const auto lo = std::log10 (minValue);
    const auto hi = std::log10 (maxValue);
    return limitToRange (std::pow (10.0, (hi - lo) * normalised + lo));
}

double CustomAudioParameterDoubleLog::toNormalised (double plain) const noexcept
{
    const auto limited = limitToRange (plain);
    // The position of the value's logarithm between those of the ends: 200 in 20 to 20000 gives
    // (2.301 - 1.301) / 3, about 0.333. A NaN was limited to the minimum and so gives 0.
    return (std::log10 (limited) - std::log10 (minValue)) / (std::log10 (maxValue) - std::log10 (minValue));
}

// The stored value is a double but the host gets a float, so writing back what was read here can
// shift the plain value slightly.
float CustomAudioParameterDoubleLog::getValue() const              { return (float) toNormalised (value.get()); }
float CustomAudioParameterDoubleLog::getDefaultValue() const       { return (float) toNormalised (defaultValue); }
int CustomAudioParameterDoubleLog::getNumSteps() const             { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

void CustomAudioParameterDoubleLog::setValue (float newValue)
{
    value.exchange (toPlain ((double) newValue));
    callback();
}

juce::String CustomAudioParameterDoubleLog::getText (float normalisedValue, int maximumStringLength) const
{
    return cutTo (juce::String (toPlain ((double) normalisedValue), decimals), maximumStringLength);
}

float CustomAudioParameterDoubleLog::getValueForText (const juce::String& text) const
{
    return (float) toNormalised (NumberText::readDouble (text));
}

//==============================================================================
CustomAudioParameterInt::CustomAudioParameterInt (juce::String parameterId, juce::String parameterName,
                                                  int minPlainValue, int maxPlainValue, int defaultPlainValue, int initialValue,
                                                  std::function<void()> valueCallback, juce::String parameterLabel)
    : CustomAudioParameterGeneral (std::move (parameterId), std::move (parameterName), std::move (parameterLabel)),
      minValue (minPlainValue),
      maxValue (maxPlainValue),
      value (initialValue),
      defaultValue (defaultPlainValue),
      callback (std::move (valueCallback)),
      plainRange (stepRange (minPlainValue, maxPlainValue))
{
    // Equal ends would make toNormalised divide zero by zero.
    jassert (minValue != maxValue);
}

int CustomAudioParameterInt::limitToRange (int plain) const noexcept
{
    return juce::jlimit (minValue, maxValue, plain);
}

int CustomAudioParameterInt::toPlain (float normalised) const noexcept
{
    const auto scaled = (float) (maxValue - minValue) * normalised + (float) minValue;

    // Keep the rounding inside int's range: a huge or NaN input would otherwise
    // come back from roundToInt as an arbitrary bit pattern.
    if (std::isnan (scaled))
        return minValue;

    // Halved because the largest int is not exact as a float: it rounds up to 2^31, which an int
    // cannot hold, while 2^30 can be held by both.
    const auto bounded = juce::jlimit ((float) std::numeric_limits<int>::min() / 2.0f,
                                       (float) std::numeric_limits<int>::max() / 2.0f,
                                       scaled);
    return limitToRange (juce::roundToInt (bounded));
}

float CustomAudioParameterInt::toNormalised (int plain) const noexcept
{
    // Gives the position of the whole number, not the one the host sent: after 0.7 was stored as 5
    // in -12 to 12, this returns 17 / 24, about 0.708.
    return (float) (limitToRange (plain) - minValue) / (float) (maxValue - minValue);
}

float CustomAudioParameterInt::getValue() const                    { return toNormalised (value.get()); }
float CustomAudioParameterInt::getDefaultValue() const             { return toNormalised (defaultValue); }
int CustomAudioParameterInt::getNumSteps() const                   { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

void CustomAudioParameterInt::setValue (float newValue)
{
    value.exchange (toPlain (newValue));
    callback();
}

juce::String CustomAudioParameterInt::getText (float normalisedValue, int) const
{
    // The maximum length is ignored, here and in the on/off and list versions.
    return juce::String (toPlain (normalisedValue));
}

float CustomAudioParameterInt::getValueForText (const juce::String& text) const
{
    // getIntValue gives 0 for a text without a leading number, which is then limited: in a range
    // of 1 to 10 such a text selects 1.
    return toNormalised (text.getIntValue());
}

//==============================================================================
CustomAudioParameterBool::CustomAudioParameterBool (juce::String parameterId, juce::String parameterName,
                                                    bool defaultState, bool initialState,
                                                    juce::String textWhenOff, juce::String textWhenOn,
                                                    std::function<void()> valueCallback, juce::String parameterLabel)
    : CustomAudioParameterGeneral (std::move (parameterId), std::move (parameterName), std::move (parameterLabel)),
      value (initialState),
      defaultValue (defaultState),
      offText (std::move (textWhenOff)),
      onText (std::move (textWhenOn)),
      callback (std::move (valueCallback))
{
}

float CustomAudioParameterBool::getValue() const                   { return value ? 1.0f : 0.0f; }
float CustomAudioParameterBool::getDefaultValue() const            { return defaultValue ? 1.0f : 0.0f; }
int CustomAudioParameterBool::getNumSteps() const                  { return 2; }

void CustomAudioParameterBool::setValue (float newValue)
{
    // Exactly 0.5 is off, and so is a NaN, which compares false. getText uses the same threshold,
    // so the text shown matches the state stored.
    value = newValue > 0.5f;
    callback();
}

juce::String CustomAudioParameterBool::getText (float normalisedValue, int) const
{
    return normalisedValue > 0.5f ? onText : offText;
}

float CustomAudioParameterBool::getValueForText (const juce::String& text) const
{
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

//==============================================================================
CustomAudioParameterChoice::CustomAudioParameterChoice (juce::String parameterId, juce::String parameterName,
                                                        juce::StringArray choiceTexts, int defaultIndex, int initialIndex,
                                                        std::function<void()> valueCallback, juce::String parameterLabel)
    : CustomAudioParameterGeneral (std::move (parameterId), std::move (parameterName), std::move (parameterLabel)),
      choices (std::move (choiceTexts)),
      value (initialIndex),
      defaultValue (defaultIndex),
      callback (std::move (valueCallback)),
      plainRange (stepRange (0, choices.size() - 1))
{
}

int CustomAudioParameterChoice::limitToRange (int index) const noexcept
{
    // Not jlimit, which needs its limits in order: an empty list has a last index of -1. For such
    // a list an index of 0 or more comes back as -1, so toNormalised and getText test for an empty
    // list themselves.
    return index < 0 ? 0 : juce::jmin (index, choices.size() - 1);
}

// Splits 0..1 into equal slices, one for each choice: with four choices 0.6 gives 2.4 and so index
// 2. Exactly 1 gives 4, one past the end, which limitToRange brings back to 3.
int CustomAudioParameterChoice::toPlain (float normalised) const noexcept
{
    const auto numChoices = (float) choices.size();
    const auto scaled = numChoices * normalised;

    // Truncating a float outside int's range (or a NaN) is undefined, so bound it first;
    // everything beyond the list's ends lands on its first or last entry anyway.
    if (std::isnan (scaled))
        return limitToRange (0);

    return limitToRange ((int) juce::jlimit (-1.0f, numChoices, scaled));
}

float CustomAudioParameterChoice::toNormalised (int index) const noexcept
{
    if (choices.isEmpty())
        return 0.0f;

    // The middle of the choice's slice, so that rounding cannot tip it into a neighbour on the way
    // back: index 2 of 4 gives 2.5 / 4 = 0.625, which toPlain turns into 2 again. An index outside
    // the list lands on 0 or 1, and so on the first or last choice.
    return juce::jlimit (0.0f, 1.0f, ((float) index + 0.5f) / (float) choices.size());
}

float CustomAudioParameterChoice::getValue() const                 { return toNormalised (value.get()); }
float CustomAudioParameterChoice::getDefaultValue() const          { return toNormalised (defaultValue); }
int CustomAudioParameterChoice::getNumSteps() const                { return choices.size(); }

void CustomAudioParameterChoice::setValue (float newValue)
{
    // Only the index is kept, so getValue afterwards returns the middle of the slice: a host that
    // sets 0.6 with four choices reads 0.625.
    value.exchange (toPlain (newValue));
    callback();
}

juce::String CustomAudioParameterChoice::getText (float normalisedValue, int) const
{
    if (choices.isEmpty())
        return {};

    return choices[toPlain (normalisedValue)];
}

float CustomAudioParameterChoice::getValueForText (const juce::String& text) const
{
    // The match is exact, including case, and the first of equal entries wins. A text that is not
    // in the list gives -1, which toNormalised limits to 0, the first choice.
    return toNormalised (choices.indexOf (text));
}
