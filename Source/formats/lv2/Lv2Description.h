#pragma once

#include <string>

//==============================================================================
/**
    The turtle files of the LV2 bundle, written from the parameter table and the
    port layout, so that what hosts read always matches what the binary runs.
*/
namespace Lv2Description
{
    /** What a host reads first: the plug-in, its UI and where their descriptions are. */
    std::string manifest (const std::string& binaryName);

    /** The plug-in: its class, maker, licence, features and ports. */
    std::string plugin();

    /** The X11 user interface and the features it needs. */
    std::string ui();

    /** Writes the three files into an existing bundle folder; false if one cannot be written. */
    bool writeBundle (const std::string& bundleFolder, const std::string& binaryName);
}
