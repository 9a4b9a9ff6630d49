#include "WindowManagerAtoms.h"

/*  Compiled into the Linux plug-in binaries alone (CMakeLists.txt), not into the code
    they share with the renderer and the test programs, which make no window of JUCE's
    before an editor (and the editor makes the atoms itself).

    JUCE's window system looks the window-manager atoms up when a host first starts it:
    a VST3 or VST 2.4 host when the binary's entry point starts JUCE's message thread,
    an LV2 instance when its message thread starts. Nothing of ours runs between the
    entry point and that, short of changing JUCE's wrappers, so the atoms are made
    while the binary is loaded: the last moment of our own before it.
*/
namespace
{
    [[maybe_unused]] const bool windowManagerAtomsExist = (WindowManagerAtoms::makeSureTheyExist(), true);
}
