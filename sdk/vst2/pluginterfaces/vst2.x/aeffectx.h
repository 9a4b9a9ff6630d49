/*
    Ondravell's VST 2 interface layer: the extended part of the interface
    (events, time info, speaker arrangements, the 2.x opcodes). fst keeps all
    of it in one header, so this simply shares aeffect.h.
*/

#ifndef ONDRAVELL_VST2_AEFFECTX_H
#define ONDRAVELL_VST2_AEFFECTX_H

#include "aeffect.h"

#endif
