#include "FftPlan.h"

namespace convolution
{
    // The FFTW planner keeps global state in the one libfftw3f of the whole process;
    // executing plans is thread-safe, creating and destroying them is not. Hosts build
    // instances in parallel, and other binaries in the same host (our other formats,
    // other plug-ins) plan too, so a lock of our own cannot cover them: FFTW's own
    // planner lock can, and is switched on once before our first plan.
    void makeFftwPlannerThreadSafe()
    {
        static const bool madeSafe = []
        {
            fftwf_make_planner_thread_safe();
            return true;
        }();

        (void) madeSafe;
    }
}
