#pragma once

#include "engine/ImpulseResponse.h"

//==============================================================================
/** The recorded snare response built into the plug-in as a WAV file. */
namespace chain::EmbeddedImpulseResponse
{
    /** Decodes every channel of the file, full scale being 1.0, with the rate it was
        recorded at: the response the processor's chain runs, and the one for anything
        else that makes a chain. Empty, at the default rate, if the file cannot be
        read or holds no audio. */
    ImpulseResponse decode();
}
