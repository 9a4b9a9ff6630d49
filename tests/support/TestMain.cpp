#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include "XErrors.h"
#endif

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    ignoreXErrors();
   #endif

    // Processors, editors and hosted plug-ins expect JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
