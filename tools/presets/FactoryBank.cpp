/*
 * Turns the bank's JSON text into checked presets and stops at the first fault by throwing. Values
 * are stored by position in ParameterTable::entries, and settingsOf pairs them with their ids
 * again by that same position. The embedded bank goes through the same parse as any other text.
 */
#include "FactoryBank.h"

#include "FactoryBankData.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace
{
    // Being noreturn, it lets the code after a failed check count on the condition, such as a
    // pointer that is not null.
    [[noreturn]] void fail (const juce::String& message)
    {
        throw std::runtime_error (("factory bank: " + message).toStdString());
    }

    FactoryPreset parsePreset (const juce::var& entry, int index)
    {
        // Counts from 1 for the reader. Messages use this position until the name has passed its
        // check, then the name itself.
        const auto where = "preset " + juce::String (index + 1);

        if (! entry.isObject())
            fail (where + " is not an object");

        FactoryPreset preset;
        preset.name = entry["name"].toString();
        preset.description = entry["description"].toString();

        // The type is tested as well because toString would turn a number such as 12 into an
        // acceptable name.
        if (! entry["name"].isString() || preset.name.trim().isEmpty() || preset.name != preset.name.trim())
            fail (where + " needs a \"name\" without leading or trailing spaces");

        if (preset.name.length() > FactoryBank::maxNameLength)
            fail ("the name \"" + preset.name + "\" is longer than " + juce::String (FactoryBank::maxNameLength) + " characters");

        if (! entry["description"].isString() || preset.description.trim().isEmpty()
            || preset.description.containsAnyOf ("\r\n"))
            fail ("\"" + preset.name + "\" needs a one-line \"description\"");

        auto* values = entry["values"].getDynamicObject();

        if (values == nullptr)
            fail ("\"" + preset.name + "\" needs \"values\", an object of parameter ids");

        // This loop refuses ids the table lacks and the next one refuses missing ids, so together
        // they demand exactly the table's set. Checking here first reports a misspelt id as
        // unknown rather than as a missing parameter.
        for (const auto& property : values->getProperties())
        {
            const auto id = property.name.toString();
            const auto found = std::find_if (ParameterTable::entries.begin(), ParameterTable::entries.end(),
                                             [&] (const auto& e) { return id == e.id; });

            if (found == ParameterTable::entries.end())
                fail ("\"" + preset.name + "\" gives a value for the unknown parameter " + id);
        }

        for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
        {
            const auto& parameter = ParameterTable::entries[i];
            const auto value = values->getProperty (parameter.id);

            // A missing id yields a void value and fails here too, as do true and quoted numbers
            // like "0.5".
            if (! (value.isInt() || value.isInt64() || value.isDouble()))
                fail ("\"" + preset.name + "\" needs a number for " + parameter.id);

            const auto number = (double) value;

            // Both limits are allowed. Written as a negated in-range test, it also refuses NaN,
            // for which each comparison is false.
            if (! (number >= parameter.minValue && number <= parameter.maxValue))
                fail ("\"" + preset.name + "\": " + parameter.id + " " + FactoryBank::valueText (number) + " is outside its range "
                      + FactoryBank::valueText (parameter.minValue) + " to " + FactoryBank::valueText (parameter.maxValue));

            preset.values[i] = number;
        }

        return preset;
    }
}

std::vector<FactoryPreset> FactoryBank::parse (const juce::String& jsonText)
{
    juce::var root;
    const auto result = juce::JSON::parse (jsonText, root);

    if (result.failed())
        fail ("not JSON: " + result.getErrorMessage());

    const auto* entries = root["presets"].getArray();

    if (entries == nullptr || entries->isEmpty())
        fail ("needs \"presets\", a list of presets");

    std::vector<FactoryPreset> presets;

    for (int i = 0; i < entries->size(); ++i)
    {
        auto preset = parsePreset (entries->getReference (i), i);

        // Ignores case, so "Hall" and "hall" clash. find returns the first match, so a second one
        // could never be reached by name.
        if (find (presets, preset.name) != nullptr)
            fail ("two presets are called \"" + preset.name + "\"");

        presets.push_back (std::move (preset));
    }

    return presets;
}

const std::vector<FactoryPreset>& FactoryBank::builtIn()
{
    // Parsed once, on the first call. If parse throws, the static stays uninitialised and the next
    // call tries again.
    static const auto presets = parse (juce::String::fromUTF8 (FactoryBankData::factory_json, FactoryBankData::factory_jsonSize));
    return presets;
}

// The result points into the given vector, so it is valid only while that vector lives and is not
// changed.
const FactoryPreset* FactoryBank::find (const std::vector<FactoryPreset>& presets, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}

juce::String FactoryBank::valueText (double value)
{
    // The shortest form of a double takes at most 24 characters, so 64 is ample. to_chars writes
    // no terminator, hence the explicit length below; it also ignores the locale, so the decimal
    // sign is a point. 5.0 becomes "5".
    char text[64];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::StringPairArray FactoryBank::settingsOf (const FactoryPreset& preset)
{
    juce::StringPairArray settings;

    for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
        settings.set (ParameterTable::entries[i].id, valueText (preset.values[i]));

    return settings;
}
