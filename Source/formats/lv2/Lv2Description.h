#pragma once

#include <string>
#include <utility>
#include <vector>

//==============================================================================
/**
    The turtle files of the LV2 bundle, written from the parameter table and the
    port layout, so that what hosts read always matches what the binary runs.
*/
namespace Lv2Description
{
    /** A factory preset: its name, a line on what it does, and a plain value for
        every parameter it sets, by parameter id. */
    struct Preset
    {
        std::string name, comment;
        std::vector<std::pair<std::string, double>> values;
    };

    /** The URI a preset is known by: the plug-in's, with the preset's name made a fragment. */
    std::string presetUri (const std::string& name);

    /** What a host reads first: the plug-in, its UI, its presets and where their
        descriptions are. */
    std::string manifest (const std::string& binaryName, const std::vector<Preset>& presets = {});

    /** The plug-in: its class, maker, licence, features and ports. */
    std::string plugin();

    /** The X11 user interface and the features it needs. */
    std::string ui();

    /** The presets, each with its label, comment and port values. */
    std::string presets (const std::vector<Preset>&);

    /** Writes the files into an existing bundle folder (presets.ttl only when there
        are presets); false if one cannot be written. */
    bool writeBundle (const std::string& bundleFolder, const std::string& binaryName,
                      const std::vector<Preset>& presets = {});
}
