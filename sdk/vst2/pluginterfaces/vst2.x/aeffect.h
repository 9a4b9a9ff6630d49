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

    fst knows that effSetBypass exists but not its number, and gives it a
    placeholder no host sends: JUCE's wrapper would then answer canDo "bypass"
    with yes and ignore the bypass hosts send. The layer gives it the number
    VST 2.4 hosts send, 44 (between effSetSpeakerArrangement, 42, and
    effGetEffectName, 45, which fst numbers), and leaves fst's placeholder
    under another name.
*/

#ifndef ONDRAVELL_VST2_AEFFECT_H
#define ONDRAVELL_VST2_AEFFECT_H

#ifndef FST2VST
 #define FST2VST 1
#endif

#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif

#define effSetBypass ondravellFstPlaceholderForSetBypass
#include <pluginterfaces/fst/fst.h>
#undef effSetBypass

enum { effSetBypass = 44 };

#endif
