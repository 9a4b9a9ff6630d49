#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Reads VST 2.4 program (.fxp) and bank (.fxb) files of this plug-in, the one
    reader of that framing.

    A record starts 'CcnK', the size of what follows that field, its type, its
    version, the plug-in's unique id and version, all 32-bit big-endian:

    - 'FPCh', a program as an opaque chunk: the chunk is the plug-in's state blob;
    - 'FxCk', a program as a list of normalised parameter values, in host order;
    - 'FBCh', a bank as an opaque chunk: the state blob again;
    - 'FxBk', a bank as a list of 'FxCk' programs.

    Files come from anywhere, so every size and count is checked against the bytes
    that are there, every value must be a number from 0 to 1, and a file with any
    fault is refused whole: a caller that applies only what read() accepts changes
    nothing for a file it refuses. A chunk is handed on as it is; whether it is a
    state of ours is for the state's own checks (StateBlob) to say.
*/
namespace VstProgramFile
{
    /** The layout of the records, as hosts and make-presets write them. */
    constexpr size_t programHeaderSize = 56;     // a program record up to its values or its chunk's size
    constexpr size_t bankHeaderSize = 156;       // a bank record up to its programs or its chunk's size
    constexpr size_t nameFieldSize = 28;         // a program's name, zero-terminated
    constexpr size_t nameOffset = 28;
    constexpr size_t bankReservedSize = 124;     // the bank's unused field after currentProgram

    /** What a file holds for the plug-in. */
    struct Contents
    {
        /** The state blob of an 'FPCh' program or an 'FBCh' bank; empty otherwise. */
        juce::MemoryBlock chunk;

        /** The normalised values of an 'FxCk' program, or of the program taken from an
            'FxBk' bank; empty otherwise. */
        juce::Array<float> values;

        /** The program's name; empty for an 'FBCh' bank, which has none. */
        juce::String programName;

        /** True for a bank ('FBCh' or 'FxBk'). */
        bool isBank = false;

        /** For a bank of programs ('FxBk'): how many it holds, and which one was taken. */
        int numProgramsInBank = 0;
        int programIndex = 0;
        bool programIsCurrent = false;    // the bank named it as its current one
    };

    /** True if the data starts as every VST 2.4 program and bank record does ('CcnK'),
        so that it is one of these files (perhaps a damaged one) rather than anything else. */
    bool startsAsOne (const void* data, size_t numBytes) noexcept;

    /** Reads a program or bank file of this plug-in, whose programs hold numParameters
        values. On failure the result's message says what the file is, as a phrase
        ("a VST 2.4 program for another plug-in (id 'Abcd')"), and contents is unchanged.

        Of a bank of programs, only one can be taken, since the plug-in holds one
        program: the current one if the bank names it (record version 2 and later),
        otherwise its first, program 0, the number of the plug-in's one program. */
    juce::Result read (const void* data, size_t numBytes, int numParameters, Contents& contents);
}
