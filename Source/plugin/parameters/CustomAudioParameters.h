#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

//==============================================================================
/**
    Base of the plug-in's parameter family.

    It derives from RangedAudioParameter for what JUCE's classes know a parameter
    by: the string id, name and label (AudioProcessorParameterWithID) and the plain
    range (getNormalisableRange). No format depends on the id or the range: JUCE's
    wrappers number the parameters by index here, and our LV2 wrapper takes both
    from ParameterTable and maps values through each class's own functions. Each
    class answers every other query from its own fields; the host index is its place.
*/
class CustomAudioParameterGeneral  : public juce::RangedAudioParameter
{
public:
    CustomAudioParameterGeneral (juce::String parameterId, juce::String parameterName, juce::String parameterLabel);

    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    bool isAutomatable() const override               { return automatable; }
    bool isMetaParameter() const override             { return meta; }

    /** The id as the plug-in wrote it; the name and the unit label are the base's
        (AudioProcessorParameterWithID's `name` and `label`). */
    const juce::String id;
    const bool meta = false;
    const bool automatable = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomAudioParameterGeneral)
};

//==============================================================================
/** A linear parameter. Neither the plain nor the normalised value is ever limited;
    its text shows textDecimals decimals. */
class CustomAudioParameterFloat  : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterFloat (juce::String parameterId, juce::String parameterName,
                               float minValue, float maxValue, float defaultValue, float initialValue,
                               int textDecimals, std::function<void()> callback, juce::String parameterLabel);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override   { return range; }

    /** The linear mapping, in single precision and without the clamping that
        NormalisableRange applies in this JUCE version. */
    float convertFrom0to1 (float normalised) const noexcept   { return range.start + (range.end - range.start) * normalised; }
    float convertTo0to1 (float plain) const noexcept          { return (plain - range.start) / (range.end - range.start); }

    juce::Atomic<float> value;
    const float defaultValue;
    const juce::NormalisableRange<float> range;
    const int decimals;
    const std::function<void()> callback;
};

//==============================================================================
/** A base-10 logarithmic parameter, computed in double precision and limited to its
    range; its text shows textDecimals decimals. */
class CustomAudioParameterDoubleLog  : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterDoubleLog (juce::String parameterId, juce::String parameterName,
                                   double minValue, double maxValue, double defaultValue, double initialValue,
                                   int textDecimals, std::function<void()> callback, juce::String parameterLabel);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override   { return plainRange; }

    double toPlain (double normalised) const noexcept;
    double toNormalised (double plain) const noexcept;
    double limitToRange (double plain) const noexcept;

    juce::Atomic<double> value;
    const double defaultValue;
    const double minValue;
    const double maxValue;
    const int decimals;
    const std::function<void()> callback;

    /** The same logarithmic mapping, in the form the formats read. */
    const juce::NormalisableRange<float> plainRange;
};

//==============================================================================
/** An integer parameter; the mapping is done in single precision and rounded half to even. */
class CustomAudioParameterInt  : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterInt (juce::String parameterId, juce::String parameterName,
                             int minValue, int maxValue, int defaultValue, int initialValue,
                             std::function<void()> callback, juce::String parameterLabel);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override   { return plainRange; }

    int toPlain (float normalised) const noexcept;
    float toNormalised (int plain) const noexcept;
    int limitToRange (int plain) const noexcept;

    const int minValue;
    const int maxValue;
    juce::Atomic<int> value;
    const int defaultValue;
    const std::function<void()> callback;
    const juce::NormalisableRange<float> plainRange;
};

//==============================================================================
/** An on/off parameter. */
class CustomAudioParameterBool  : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterBool (juce::String parameterId, juce::String parameterName,
                              bool defaultValue, bool initialValue,
                              juce::String offText, juce::String onText,
                              std::function<void()> callback, juce::String parameterLabel);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override   { return plainRange; }

    bool value;
    const bool defaultValue;
    const juce::String offText;
    const juce::String onText;
    const std::function<void()> callback;
    const juce::NormalisableRange<float> plainRange { 0.0f, 1.0f, 1.0f };
};

//==============================================================================
/** A parameter selecting one of a list of texts; an index reads at the centre of its bucket. */
class CustomAudioParameterChoice  : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterChoice (juce::String parameterId, juce::String parameterName,
                                juce::StringArray choices, int defaultIndex, int initialIndex,
                                std::function<void()> callback, juce::String parameterLabel);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    /** The index, 0 to the last choice. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override   { return plainRange; }

    int toPlain (float normalised) const noexcept;
    float toNormalised (int index) const noexcept;
    int limitToRange (int index) const noexcept;

    const juce::StringArray choices;
    juce::Atomic<int> value;
    const int defaultValue;
    const std::function<void()> callback;
    const juce::NormalisableRange<float> plainRange;
};
