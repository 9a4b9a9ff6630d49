#include "FftwInHost.h"

#include <fftw3.h>

#include <initializer_list>

#if ! defined (_WIN32)
 #include <dlfcn.h>
#endif

namespace
{
    // FFTW's planner, with its solvers and wisdom, lives in globals of libfftw3f and
    // is never freed (freeing it would pull it from under every other binary in the
    // process that plans). A host that unloads the last plug-in binary that loaded
    // the library would unload it too and lose all that, once per load: the library
    // stays loaded for the rest of the process instead, and the next load reuses it.
    // On Windows FFTW is linked into each binary, and its planner goes with it.
    void keepFftwLoaded()
    {
       #if ! defined (_WIN32)
        for (auto* name : { "libfftw3f.so.3", "libfftw3f_threads.so.3" })
            dlopen (name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
       #endif
    }
}

// The FFTW planner keeps global state in the one libfftw3f of the whole process;
// executing plans is thread-safe, creating and destroying them is not. Hosts build
// instances in parallel, and other binaries in the same host (our other formats,
// other plug-ins) plan too, so a lock of our own cannot cover them: FFTW's own
// planner lock can, and is switched on once before our first plan.
void FftwInHost::prepareForPlanning()
{
    static const bool prepared = []
    {
        keepFftwLoaded();
        fftwf_make_planner_thread_safe();
        return true;
    }();

    (void) prepared;
}
