// A stage that reaches the processor by a relative path, which no include path stops,
// and a JUCE module the engine does not compile against.
#include "StaysInside.h"
#include "../../plugin/PluginProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
