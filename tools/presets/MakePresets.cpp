/*
    make-presets: writes the factory bank (presets/factory.json, compiled in) as the
    preset files hosts read, each state written by the plug-in's own state code.

        make-presets OUTDIR

    OUTDIR/vst3/NAME.vstpreset   one VST3 preset per preset
    OUTDIR/vst/NAME.fxp          one VST 2 program per preset, its state as a chunk
    OUTDIR/vst/Ondravell Factory.fxb
                                 the whole bank as VST 2 programs of parameter values

    Both folders are emptied first, so that a renamed preset leaves nothing behind.
*/

#include "FactoryBank.h"
#include "ParameterText.h"
#include "plugin/PluginProcessor.h"
#include "PresetFiles.h"

#include <iostream>

namespace juce
{
    // JUCE's VST3 wrapper makes the component's class id from the VST 2 unique id
    // with this function of its plug-in client, which the plug-in's code includes.
    void getUUIDForVST2ID (bool forControllerUID, uint8 uuid[16]);
}

namespace
{
    juce::String componentClassId()
    {
        juce::uint8 uuid[16];
        juce::getUUIDForVST2ID (false, uuid);
        return juce::String::toHexString (uuid, 16, 0).toUpperCase();
    }

    void write (const juce::File& file, const juce::MemoryBlock& data)
    {
        if (! file.replaceWithData (data.getData(), data.getSize()))
            throw std::runtime_error (("cannot write " + file.getFullPathName()).toStdString());
    }

    juce::File emptyFolder (const juce::File& folder)
    {
        if (folder.exists() && ! folder.deleteRecursively())
            throw std::runtime_error (("cannot empty " + folder.getFullPathName()).toStdString());

        if (! folder.createDirectory())
            throw std::runtime_error (("cannot create " + folder.getFullPathName()).toStdString());

        return folder;
    }

    int run (const juce::File& outDir)
    {
        const auto vst3Folder = emptyFolder (outDir.getChildFile ("vst3"));
        const auto vstFolder = emptyFolder (outDir.getChildFile ("vst"));
        const auto classId = componentClassId();
        juce::Array<PresetFiles::BankProgram> programs;

        for (const auto& preset : FactoryBank::builtIn())
        {
            // Set as --preset sets it, then saved the way a host asks for the state.
            OndravellAudioProcessor processor;
            const auto settings = FactoryBank::settingsOf (preset);

            for (const auto& id : settings.getAllKeys())
                ParameterText::apply (processor, id, settings[id]);

            juce::MemoryBlock blob;
            processor.getStateInformation (blob);

            write (vst3Folder.getChildFile (preset.name + ".vstpreset"),
                   PresetFiles::vst3PresetFile (classId, PresetFiles::vst3ComponentState (blob)));

            write (vstFolder.getChildFile (preset.name + ".fxp"),
                   PresetFiles::fxpChunkProgram (preset.name, processor.getParameters().size(), blob));

            PresetFiles::BankProgram program { preset.name, {} };

            for (auto* parameter : processor.getParameters())
                program.values.add (parameter->getValue());

            programs.add (program);
        }

        write (vstFolder.getChildFile ("Ondravell Factory.fxb"), PresetFiles::fxbProgramBank (programs));
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc != 2)
    {
        std::cerr << "usage: make-presets OUTDIR" << std::endl;
        return 1;
    }

    try
    {
        return run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    }
    catch (const std::exception& error)
    {
        std::cerr << "make-presets: " << error.what() << std::endl;
    }

    return 1;
}
