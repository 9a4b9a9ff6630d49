/*
    Writes the LV2 bundle's descriptions at build time:

        ondravell-lv2-description BUNDLE_FOLDER BINARY_NAME [FACTORY_BANK.json]

    The bank, where given, becomes the bundle's presets; a preset that names a
    parameter the plug-in does not have, or a value that is not a number, fails
    the build.
*/

#include "Lv2Description.h"
#include "Lv2Ports.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <iostream>

namespace
{
    bool isParameterId (const juce::String& id)
    {
        for (const auto& entry : ParameterTable::entries)
            if (id == entry.id)
                return true;

        return false;
    }

    bool readBank (const juce::File& file, std::vector<Lv2Description::Preset>& presets)
    {
        const auto bank = juce::JSON::parse (file);

        if (! bank.getProperty ("presets", {}).isArray())
        {
            std::cerr << "ondravell-lv2-description: no presets in " << file.getFullPathName() << "\n";
            return false;
        }

        for (const auto& item : *bank.getProperty ("presets", {}).getArray())
        {
            Lv2Description::Preset preset { item.getProperty ("name", {}).toString().toStdString(),
                                            item.getProperty ("description", {}).toString().toStdString(), {} };

            if (preset.name.empty())
            {
                std::cerr << "ondravell-lv2-description: a preset without a name\n";
                return false;
            }

            // In host order, as a host lists the ports.
            const auto values = item.getProperty ("values", {});

            for (const auto& entry : ParameterTable::entries)
            {
                const auto value = values.getProperty (entry.id, {});

                if (value.isVoid())
                    continue;

                if (! (value.isDouble() || value.isInt() || value.isInt64()) || ! std::isfinite ((double) value))
                {
                    std::cerr << "ondravell-lv2-description: " << preset.name << ": " << entry.id << " is not a number\n";
                    return false;
                }

                preset.values.emplace_back (entry.id, (double) value);
            }

            if (auto* properties = values.getDynamicObject())
            {
                for (const auto& property : properties->getProperties())
                {
                    if (! isParameterId (property.name.toString()))
                    {
                        std::cerr << "ondravell-lv2-description: " << preset.name << ": no parameter "
                                  << property.name.toString() << "\n";
                        return false;
                    }
                }
            }

            presets.push_back (std::move (preset));
        }

        return true;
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

    if (argc == 4 && ! readBank (juce::File (juce::String::fromUTF8 (argv[3])), presets))
        return 1;

    if (! Lv2Description::writeBundle (argv[1], argv[2], presets))
    {
        std::cerr << "ondravell-lv2-description: cannot write the descriptions into " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
