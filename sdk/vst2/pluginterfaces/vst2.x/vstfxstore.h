/*
    Ondravell's VST 2 interface layer: the program and bank chunk records of
    VST 2 preset data (.fxp / .fxb files and the blocks hosts keep in their
    projects), which fst does not describe.

    JUCE's VST3 wrapper, when it stands in for a VST 2 build, writes its state
    behind one of these bank records and reads VST 2 banks back, so only the
    records themselves are given here. Every integer field is stored
    big-endian in the data; the records are plain 32-bit fields and bytes with
    no padding between them.

    A record starts with the chunk magic 'CcnK' and the size of what follows
    the size field. A program record ('FxCk': a list of float values, 'FPCh':
    one opaque chunk) carries one program; a bank record ('FxBk': a list of
    program records, 'FBCh': one opaque chunk) carries them all.
*/

#ifndef ONDRAVELL_VST2_VSTFXSTORE_H
#define ONDRAVELL_VST2_VSTFXSTORE_H

#include "aeffect.h"

// The four characters read as a big-endian integer. Written out rather than
// built with a CCONST macro: the VST3 headers define one of their own that
// only works inside their namespace.
enum
{
    cMagic           = 0x43636e4b,  // 'CcnK'
    fMagic           = 0x4678436b,  // 'FxCk'
    bankMagic        = 0x4678426b,  // 'FxBk'
    chunkPresetMagic = 0x46504368,  // 'FPCh'
    chunkBankMagic   = 0x46424368   // 'FBCh'
};

typedef struct fxProgram
{
    VstInt32 chunkMagic;    // 'CcnK'
    VstInt32 byteSize;      // bytes that follow this field
    VstInt32 fxMagic;       // 'FxCk' or 'FPCh'
    VstInt32 version;
    VstInt32 fxID;          // the plug-in's unique id
    VstInt32 fxVersion;     // the plug-in's version
    VstInt32 numParams;
    char prgName[28];

    union
    {
        float params[1];    // 'FxCk': numParams values

        struct
        {
            VstInt32 size;
            char chunk[1];  // 'FPCh': size bytes of the plug-in's own data
        } data;
    } content;
} fxProgram;

typedef struct fxBank
{
    VstInt32 chunkMagic;    // 'CcnK'
    VstInt32 byteSize;      // bytes that follow this field
    VstInt32 fxMagic;       // 'FxBk' or 'FBCh'
    VstInt32 version;       // 1, or 2 when currentProgram is filled in
    VstInt32 fxID;          // the plug-in's unique id
    VstInt32 fxVersion;     // the plug-in's version
    VstInt32 numPrograms;
    VstInt32 currentProgram;
    char future[124];

    union
    {
        fxProgram programs[1];  // 'FxBk': numPrograms program records

        struct
        {
            VstInt32 size;
            char chunk[1];      // 'FBCh': size bytes of the plug-in's own data
        } data;
    } content;
} fxBank;

#endif
