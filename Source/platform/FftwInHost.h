#pragma once

//==============================================================================
/**
    FFTW as a plug-in has to use it inside a host's process, which other binaries
    that plan with the same libfftw3f share: the library kept loaded for the rest
    of the process, and its planner made safe to call from several threads.

    Depends on FFTW alone; the convolver's transforms call prepareForPlanning()
    before every plan they make.
*/
namespace FftwInHost
{
    /** Keeps FFTW loaded and switches its process-wide planner lock on, the first
        time it is called; later calls do nothing. Call it before planning. */
    void prepareForPlanning();
}
