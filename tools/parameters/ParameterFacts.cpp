/*
    The parameter rows (Source/parameters/ParameterEntries.h) written out for what
    cannot include them:

        ondravell-parameter-facts --json FILE             the rows as JSON, for the Python
                                                          programs that check the plug-in in hosts
        ondravell-parameter-facts --check-readme README   exits 1 when the README's parameter
                                                          table is not the one the rows give
        ondravell-parameter-facts --update-readme README  writes the rows' table into the README

    The README's table stands between two marker lines; everything else in the file
    is left as it is.
*/

#include "plugin/editor/EditorLayout.h"
#include "parameters/ParameterEntries.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace
{
    constexpr const char* readmeBegin = "<!-- The parameter table: ondravell-parameter-facts writes it from the parameter rows. -->\n";
    constexpr const char* readmeEnd   = "<!-- The end of the parameter table. -->\n";

    /** The shortest plain decimal that reads back as the same double (the rows' numbers
        all have one), or else all of its digits. */
    std::string numberText (double value)
    {
        char text[64] = {};

        for (int decimals = 0; decimals <= 17; ++decimals)
        {
            std::snprintf (text, sizeof (text), "%.*f", decimals, value);

            if (std::strtod (text, nullptr) == value)
                return text;
        }

        std::snprintf (text, sizeof (text), "%.17g", value);
        return text;
    }

    std::string jsonString (const char* text)
    {
        if (text == nullptr)
            return "null";

        std::string result ("\"");

        for (auto* c = text; *c != 0; ++c)
        {
            if (*c == '"' || *c == '\\')
                result += '\\';

            result += *c;
        }

        return result + "\"";
    }

    /** The caption of the knob that drives a parameter, or nullptr where none does. */
    const char* knobCaptionOf (int parameter)
    {
        for (const auto& knob : EditorLayout::knobs)
            if (knob.parameter == parameter)
                return knob.caption;

        return nullptr;
    }

    std::string json()
    {
        std::ostringstream out;
        out << "{\n    \"parameters\": [\n";

        for (int index = 0; index < ParameterTable::numParameters; ++index)
        {
            const auto& entry = ParameterTable::entries[(size_t) index];

            out << "        { \"index\": " << index
                << ", \"id\": " << jsonString (entry.id)
                << ", \"name\": " << jsonString (entry.name)
                << ", \"logarithmic\": " << (entry.scale == ParameterTable::Scale::logarithmic ? "true" : "false")
                << ", \"minimum\": " << numberText (entry.minValue)
                << ", \"maximum\": " << numberText (entry.maxValue)
                << ", \"default\": " << numberText (entry.defaultValue)
                << ", \"initial\": " << numberText (entry.initialValue)
                << ", \"label\": " << jsonString (entry.label)
                << ", \"lv2Unit\": " << jsonString (entry.lv2Unit)
                << ", \"textDecimals\": " << entry.textDecimals()
                << ", \"knob\": " << jsonString (knobCaptionOf (index))
                << " }" << (index + 1 < ParameterTable::numParameters ? ",\n" : "\n");
        }

        out << "    ]\n}\n";
        return out.str();
    }

    /** The knobs in the window's order, then the parameters that have none, in host order. */
    std::string readmeTable()
    {
        std::ostringstream out;
        out << "| knob | host parameter | what it sets |\n"
            << "|---|---|---|\n";

        const auto row = [&out] (const char* knob, int parameter)
        {
            const auto& entry = ParameterTable::entries[(size_t) parameter];
            out << "| " << knob << " | " << entry.name << " | " << entry.description << " |\n";
        };

        for (const auto& knob : EditorLayout::knobs)
            row (knob.caption, knob.parameter);

        for (int index = 0; index < ParameterTable::numParameters; ++index)
            if (knobCaptionOf (index) == nullptr)
                row ("(none)", index);

        return out.str();
    }

    std::optional<std::string> readFile (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);

        if (! file)
            return std::nullopt;

        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool writeFile (const std::string& path, const std::string& text)
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        return ! file.fail();
    }

    /** The README with the rows' table between its markers, or nothing when the markers
        are missing. */
    std::optional<std::string> withRowsTable (const std::string& readme)
    {
        const auto begin = readme.find (readmeBegin);
        const auto end = readme.find (readmeEnd);

        if (begin == std::string::npos || end == std::string::npos || end < begin)
            return std::nullopt;

        const auto tableStart = begin + std::char_traits<char>::length (readmeBegin);
        return readme.substr (0, tableStart) + readmeTable() + readme.substr (end);
    }

    int fail (const std::string& message)
    {
        std::cerr << "ondravell-parameter-facts: " << message << "\n";
        return 1;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ondravell-parameter-facts --json FILE | --check-readme README | --update-readme README\n";
        return 2;
    }

    const std::string mode (argv[1]), path (argv[2]);

    if (mode == "--json")
        return writeFile (path, json()) ? 0 : fail ("cannot write " + path);

    if (mode != "--check-readme" && mode != "--update-readme")
        return fail ("unknown option " + mode);

    const auto readme = readFile (path);

    if (! readme)
        return fail ("cannot read " + path);

    const auto updated = withRowsTable (*readme);

    if (! updated)
        return fail (path + " has no parameter table between the lines\n    " + readmeBegin + "and\n    " + readmeEnd);

    if (mode == "--update-readme")
        return writeFile (path, *updated) ? 0 : fail ("cannot write " + path);

    if (*updated == *readme)
        return 0;

    return fail (path + "'s parameter table is not the one the parameter rows give, which is:\n\n" + readmeTable()
                 + "\nRefresh it with\n    cmake --build build --target ondravell-parameter-facts"
                   " && build/tools/parameters/ondravell-parameter-facts --update-readme README.md");
}
