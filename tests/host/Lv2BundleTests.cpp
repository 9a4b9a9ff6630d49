/*
    The LV2 bundle as the build leaves it: the generated descriptions name the
    plug-in by its URI, list its twelve parameters with ids of their own and
    plain ranges, and name the maker with a real homepage.
*/

#include "BuiltPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    std::string readBundleFile (const std::string& name)
    {
        std::ifstream file (BuiltPlugins::lv2Bundle() + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    struct DeclaredParameter
    {
        std::string id, label;
    };

    // Every "plug:ID a lv2:Parameter ; rdfs:label "Name"" block, in file order.
    std::vector<DeclaredParameter> declaredParameters (const std::string& turtle)
    {
        const std::regex declaration (R"re(plug:([A-Za-z0-9_]+)\s+a\s+lv2:Parameter\s*;\s*rdfs:label\s+"([^"]*)")re");
        std::vector<DeclaredParameter> result;

        for (std::sregex_iterator it (turtle.begin(), turtle.end(), declaration), end; it != end; ++it)
            result.push_back ({ (*it)[1].str(), (*it)[2].str() });

        return result;
    }

    // The text of the description block of one parameter, up to its closing " .".
    std::string parameterBlock (const std::string& turtle, const std::string& id)
    {
        const auto start = turtle.find ("plug:" + id + "\n\ta lv2:Parameter");

        if (start == std::string::npos)
            return {};

        return turtle.substr (start, turtle.find (" .\n", start) - start);
    }

    // The number after "lv2:<property> " in a block, or NaN.
    double numberIn (const std::string& block, const std::string& property)
    {
        std::smatch match;

        if (std::regex_search (block, match, std::regex ("lv2:" + property + " ([-+0-9.eE]+)")))
            return std::stod (match[1].str());

        return std::nan ("");
    }

    struct PlainRange
    {
        const char* id;
        double minimum, maximum, defaultValue;
    };

    // The parameter table's ranges and defaults, in the parameters' own units.
    constexpr PlainRange plainRanges[] =
    {
        { "ATTACK",    0.01, 100.0,   8.0 },
        { "RELEASE",   0.01, 1000.0,  80.0 },
        { "LP_PRE",    10.0, 20000.0, 100.0 },
        { "LP_POST",   10.0, 20000.0, 7000.0 },
        { "HP_POST",   10.0, 20000.0, 450.0 },
        { "ROOM_SIZE", 0.0,  1.0,     0.0 },
        { "DAMPING",   0.0,  1.0,     1.0 },
        { "MIX",       0.0,  1.0,     0.1 },
        { "WIDTH",     0.0,  1.0,     0.0 },
        { "PAN",       0.0,  1.0,     0.5 },
        { "WET",       0.0,  1.0,     0.1 },
        { "GAIN",     -12.0, 12.0,    0.0 }
    };

    // JUCE writes the numbers with six significant digits.
    bool nearlyEqual (double written, double expected)
    {
        return std::abs (written - expected) <= 1.0e-5 * std::max (1.0, std::abs (expected));
    }
}

TEST (Lv2Bundle, ManifestNamesThePluginByItsUri)
{
    const auto manifest = readBundleFile ("manifest.ttl");
    ASSERT_FALSE (manifest.empty()) << "no manifest.ttl in " << BuiltPlugins::lv2Bundle();

    EXPECT_NE (manifest.find ("<" + BuiltPlugins::lv2Uri() + ">\n\ta lv2:Plugin"), std::string::npos);
    EXPECT_NE (manifest.find ("rdfs:seeAlso <dsp.ttl>"), std::string::npos);
}

TEST (Lv2Bundle, DescriptionListsTwelveParametersWithDistinctIds)
{
    const auto dsp = readBundleFile ("dsp.ttl");
    ASSERT_FALSE (dsp.empty()) << "no dsp.ttl in " << BuiltPlugins::lv2Bundle();

    EXPECT_NE (dsp.find ("@prefix plug:  <" + BuiltPlugins::lv2Uri() + ":>"), std::string::npos);

    const auto parameters = declaredParameters (dsp);
    ASSERT_EQ (parameters.size(), (size_t) BuiltPlugins::numParameters);

    std::set<std::string> ids;

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i].id, BuiltPlugins::parameters[i].id);
        EXPECT_EQ (parameters[i].label, BuiltPlugins::parameters[i].name);
        ids.insert (parameters[i].id);

        // Hosts may write each of them.
        EXPECT_TRUE (std::regex_search (dsp, std::regex ("patch:writable[^.]*plug:" + parameters[i].id + "\\b")))
            << parameters[i].id << " is not writable";
    }

    EXPECT_EQ (ids.size(), parameters.size()) << "parameter ids repeat";
}

// The LV2 wrapper describes a parameter, and exchanges its values with the host,
// in plain units when the parameter has a plain range; a host then shows and
// automates milliseconds, hertz and decibels, starting from the real defaults.
TEST (Lv2Bundle, ParametersDeclareTheirPlainRangesAndDefaults)
{
    const auto dsp = readBundleFile ("dsp.ttl");
    ASSERT_FALSE (dsp.empty()) << "no dsp.ttl in " << BuiltPlugins::lv2Bundle();
    ASSERT_EQ (std::size (plainRanges), (size_t) BuiltPlugins::numParameters);

    for (const auto& expected : plainRanges)
    {
        const auto block = parameterBlock (dsp, expected.id);
        ASSERT_FALSE (block.empty()) << expected.id << " is not described";

        EXPECT_PRED2 (nearlyEqual, numberIn (block, "minimum"), expected.minimum) << expected.id;
        EXPECT_PRED2 (nearlyEqual, numberIn (block, "maximum"), expected.maximum) << expected.id;
        EXPECT_PRED2 (nearlyEqual, numberIn (block, "default"), expected.defaultValue) << expected.id;
    }
}

TEST (Lv2Bundle, MaintainerHasTheHomepageAndNoEmptyAddresses)
{
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
    {
        const auto turtle = readBundleFile (name);
        ASSERT_FALSE (turtle.empty()) << "no " << name << " in " << BuiltPlugins::lv2Bundle();

        // An empty IRI reference is the address of the file itself.
        EXPECT_EQ (turtle.find ("<>"), std::string::npos) << name << " holds an empty address";
    }

    const auto dsp = readBundleFile ("dsp.ttl");
    const auto maintainer = dsp.substr (std::min (dsp.find ("doap:maintainer"), dsp.size()));

    EXPECT_TRUE (std::regex_search (maintainer, std::regex (R"re(^doap:maintainer \[\s*a foaf:Person ;\s*foaf:name "Halvenbrook" ;\s*foaf:homepage <https://halvenbrook\.example/> ;\s*\])re")))
        << maintainer.substr (0, 200);
}
