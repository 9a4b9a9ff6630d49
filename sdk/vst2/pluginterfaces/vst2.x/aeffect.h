/*
    Ondravell's VST 2 interface layer.

    JUCE's VST 2 wrapper includes <pluginterfaces/vst2.x/aeffect.h>. This
    header hands that include on to the free interface definitions that
    Debian ships in the fst-dev package (GPL-3), /usr/include/pluginterfaces/fst.

    fst marks the names it has not yet confirmed as deprecated; that says
    nothing about the code that uses them, so the marks are switched off here
    (fst's own switch). fst also prints a few #warning notes of its own, which
    GCC 12 cannot silence from a pragma: code built with -Werror that includes
    this layer adds -Wno-cpp.
*/

#ifndef ONDRAVELL_VST2_AEFFECT_H
#define ONDRAVELL_VST2_AEFFECT_H

#ifndef FST2VST
 #define FST2VST 1
#endif

#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif

#include <pluginterfaces/fst/fst.h>

#endif
