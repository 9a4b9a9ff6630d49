#include "StaysInside.h"
#include "../include-check/StaysInside.h"
#include <juce_core/juce_core.h>
