/*
    The LV2 bundle as the build leaves it: the generated descriptions name the
    plug-in by its URI and list its twelve parameters with ids of their own.
*/

#include "BuiltPlugins.h"

#include <gtest/gtest.h>

#include <fstream>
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
