/*
 * Turns command-line text into parameter changes, and parameters back into text. On its way in, a
 * value has its label cut off, must then read as a plain number, and must lie in the parameter's
 * range; a failure at either check throws RenderError before setValue is reached. Both setting and
 * listing see only parameters derived from CustomAudioParameterGeneral and pass over others the
 * processor may have.
 */
#include "ParameterText.h"
#include "RenderError.h"

#include "plugin/parameters/CustomAudioParameters.h"
#include "plugin/parameters/NumberText.h"


namespace
{
    juce::String withLabel (const juce::String& text, const CustomAudioParameterGeneral& parameter)
    {
        return parameter.label.isEmpty() ? text : text + " " + parameter.label;
    }

    // The value is the normalised one, 0 to 1; 1000 is getText's limit on the length of the text,
    // far above what an ordinary value needs.
    juce::String textFor (const CustomAudioParameterGeneral& parameter, float normalised)
    {
        return parameter.getText (normalised, 1000);
    }

    /** [+-]? (digits [. [digits]] | . digits) ([eE] [+-]? digits)?, checked by hand: the
        standard library's regular expressions recurse once per character, and a long
        argument overflowed the stack. */
    bool isPlainNumber (const juce::String& text)
    {
        // The text ends in a null character, which fails each of the tests below, so no step can
        // run past the end.
        auto p = text.getCharPointer();

        const auto skipSign = [&p] { if (*p == '+' || *p == '-') ++p; };
        const auto skipDigits = [&p]
        {
            int count = 0;

            for (; *p >= '0' && *p <= '9'; ++p)
                ++count;

            return count;
        };

        skipSign();
        // Digits on both sides of the point are counted together: "5." and ".5" pass, while "."
        // and "-" end with a count of 0 and are refused.
        auto mantissaDigits = skipDigits();

        if (*p == '.')
        {
            ++p;
            mantissaDigits += skipDigits();
        }

        if (mantissaDigits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            skipSign();

            // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
            if (skipDigits() == 0)
                return false;
        }

        // Whatever is left over spoils the number, such as the "x" of "12x" or the second point of
        // "1.2.3".
        return p.isEmpty();
    }

    /** The text with the parameter's label removed from its end, if it carries it. */
    juce::String withoutLabel (const juce::String& text, const CustomAudioParameterGeneral& parameter)
    {
        auto trimmed = text.trim();

        // With the label "ms", "200 ms" becomes "200 " and then "200". A text that is nothing but
        // the label becomes empty, which isPlainNumber refuses.
        if (parameter.label.isNotEmpty() && trimmed.endsWithIgnoreCase (parameter.label))
            trimmed = trimmed.dropLastCharacters (parameter.label.length()).trimEnd();

        return trimmed;
    }

    /** Whether the number lies in the parameter's range, compared at the precision the
        parameter itself stores its value in. A number too large for a double reads as
        infinite and so lies outside every range. */
    bool isInRange (const CustomAudioParameterGeneral& parameter, const juce::String& number)
    {
        const auto value = NumberText::readDouble (number);

        if (! std::isfinite (value))
            return false;

        if (auto* linear = dynamic_cast<const CustomAudioParameterFloat*> (&parameter))
        {
            // Converting a double beyond the float range would be undefined; it is outside anyway.
            if (std::abs (value) > (double) std::numeric_limits<float>::max())
                return false;

            // Without the cast a typed limit could be refused: 0.1f is slightly above the double
            // 0.1, so "0.1" would fall below a range that starts at 0.1f.
            const auto asFloat = (float) value;
            return linear->range.start <= asFloat && asFloat <= linear->range.end;
        }

        if (auto* logarithmic = dynamic_cast<const CustomAudioParameterDoubleLog*> (&parameter))
            return logarithmic->minValue <= value && value <= logarithmic->maxValue;

        // The other parameter classes limit what they are given themselves.
        return true;
    }
}

CustomAudioParameterGeneral* ParameterText::find (juce::AudioProcessor& processor, const juce::String& id)
{
    // The first match in the processor's order wins, so ids must differ in more than case to be
    // reachable.
    for (auto* parameter : processor.getParameters())
        if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
            if (ours->id.equalsIgnoreCase (id))
                return ours;

    return nullptr;
}

void ParameterText::apply (juce::AudioProcessor& processor, const juce::String& id, const juce::String& valueText)
{
    auto* parameter = find (processor, id);

    if (parameter == nullptr)
        throw RenderError ("unknown parameter id '" + id + "' (--list shows them)");

    const auto number = withoutLabel (valueText, *parameter);

    if (! isPlainNumber (number))
        throw RenderError ("value for " + parameter->id + " is not a number: '" + valueText + "'");

    // The limits shown are the texts of the normalised ends 0 and 1, with the label once after
    // both, as in "0 to 100 ms".
    if (! isInRange (*parameter, number))
        throw RenderError ("value for " + parameter->id + " is outside its range "
                           + withLabel (textFor (*parameter, 0.0f) + " to " + textFor (*parameter, 1.0f), *parameter)
                           + ": '" + valueText + "'");

    // getValueForText gives the normalised value that setValue expects, so the plain number must
    // not be passed on directly.
    parameter->setValue (parameter->getValueForText (number));
}

juce::String ParameterText::list (juce::AudioProcessor& processor)
{
    juce::Array<juce::StringArray> rows;
    rows.add ({ "#", "ID", "Name", "Range", "Default", "Current" });

    for (auto* parameter : processor.getParameters())
        if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
            rows.add ({ juce::String (ours->getParameterIndex()),
                        ours->id,
                        ours->getName (1000),
                        withLabel (textFor (*ours, 0.0f) + " .. " + textFor (*ours, 1.0f), *ours),
                        withLabel (textFor (*ours, ours->getDefaultValue()), *ours),
                        withLabel (textFor (*ours, ours->getValue()), *ours) });

    // The heading is row 0: it sets the number of columns, and its cells count towards the widths
    // like those of the other rows.
    const auto numColumns = rows.getReference (0).size();
    juce::Array<int> widths;
    widths.insertMultiple (0, 0, numColumns);

    for (const auto& row : rows)
        for (int column = 0; column < numColumns; ++column)
            widths.set (column, juce::jmax (widths[column], row[column].length()));

    juce::String text;

    for (const auto& row : rows)
    {
        // The index is aligned to the right and the other columns to the left; the last is not
        // padded, so that lines do not end in a run of spaces.
        auto line = row[0].paddedLeft (' ', widths[0]);

        for (int column = 1; column < numColumns; ++column)
            line << "  " << (column < numColumns - 1 ? row[column].paddedRight (' ', widths[column]) : row[column]);

        text << line << "\n";
    }

    return text;
}
