#pragma once

#include "formats/clap/ClapPluginId.h"
#include "parameters/ParameterEntries.h"

#include <cstdio>
#include <string>

/** What a CLAP host is expected to see of the plug-in: its id and the texts of
    parameter values, number and unit as every format shows them. */
namespace ClapPluginFacts
{
    constexpr const char* pluginId = ONDRAVELL_CLAP_PLUGIN_ID;

    /** A CLAP parameter has no unit of its own, so its text carries the unit. */
    inline std::string textWithUnit (const std::string& number, const char* label)
    {
        return *label == 0 ? number : number + " " + label;
    }

    /** The text of a plain value: two decimals, three for the logarithmic cut-offs. */
    inline std::string expectedText (const ParameterTable::Entry& entry, double plainValue)
    {
        char number[64] {};
        std::snprintf (number, sizeof (number), "%.*f", entry.scale == ParameterTable::Scale::logarithmic ? 3 : 2, plainValue);
        return textWithUnit (number, entry.label);
    }
}
