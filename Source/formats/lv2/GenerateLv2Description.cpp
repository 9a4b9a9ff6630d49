/*
    Writes the LV2 bundle's descriptions at build time:

        ondravell-lv2-description BUNDLE_FOLDER BINARY_NAME [FACTORY_BANK.json]

    The bank, where given, becomes the bundle's presets. It is read by the same
    reader as the renderer's and make-presets' (FactoryBank), so a bank they refuse
    fails the build here too.
*/

#include "FactoryBank.h"
#include "Lv2Description.h"
#include "Lv2Ports.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
    std::vector<Lv2Description::Preset> readBank (const juce::File& file)
    {
        if (! file.existsAsFile())
            throw std::runtime_error (("no factory bank at " + file.getFullPathName()).toStdString());

        std::vector<Lv2Description::Preset> presets;

        for (const auto& preset : FactoryBank::parse (file.loadFileAsString()))
        {
            Lv2Description::Preset lv2Preset { preset.name.toStdString(), preset.description.toStdString(), {} };

            // In host order, as a host lists the ports.
            for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
                lv2Preset.values.emplace_back (ParameterTable::entries[i].id, preset.values[i]);

            presets.push_back (std::move (lv2Preset));
        }

        return presets;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::cerr << "usage: ondravell-lv2-description BUNDLE_FOLDER BINARY_NAME [FACTORY_BANK.json]\n";
        return 2;
    }

    std::vector<Lv2Description::Preset> presets;

    try
    {
        if (argc == 4)
            presets = readBank (juce::File (juce::String::fromUTF8 (argv[3])));
    }
    catch (const std::exception& error)
    {
        std::cerr << "ondravell-lv2-description: " << error.what() << "\n";
        return 1;
    }

    if (! Lv2Description::writeBundle (argv[1], argv[2], presets))
    {
        std::cerr << "ondravell-lv2-description: cannot write the descriptions into " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
