#pragma once

#include "plugin/state/VstProgramFile.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The preset file formats hosts read, around a state blob of the plug-in's own.

    Every integer in the VST 2 records is big-endian; the VST3 preset file's own
    fields are little-endian, while the component state inside it is the VST 2
    compatible block that JUCE's VST3 wrapper writes when it stands in for the
    VST 2 build.
*/
namespace PresetFiles
{
    /** The component state JUCE's VST3 wrapper gives a host for this state blob, with
        bypass off: the 'VstW' header, an 'FBCh' bank record around the blob, and the
        wrapper's private data (the bypass flag) behind it. */
    juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& stateBlob);

    /** A .vstpreset file: the 'VST3' header with the component's class id as 32 hex
        digits, the component state, and a chunk list naming it 'Comp'. */
    juce::MemoryBlock vst3PresetFile (const juce::String& componentClassId, const juce::MemoryBlock& componentState);

    /** A .fxp file: one program as an opaque chunk ('FPCh'), as a VST 2 host saves it. */
    juce::MemoryBlock fxpChunkProgram (const juce::String& name, int numParameters, const juce::MemoryBlock& stateBlob);

    /** One program of an .fxb bank, as its name and normalised parameter values. */
    struct BankProgram
    {
        juce::String name;
        juce::Array<float> values;
    };

    /** A .fxb file: a bank of programs, each a list of parameter values ('FxBk' of 'FxCk'). */
    juce::MemoryBlock fxbProgramBank (const juce::Array<BankProgram>& programs);

    /** The VST 2 record's program name field holds this many characters and a zero. */
    constexpr int maxProgramNameLength = (int) VstProgramFile::nameFieldSize - 1;
}
