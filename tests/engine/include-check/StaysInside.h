#pragma once

// What the engine may include: its own files, the system's and two JUCE modules.
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
