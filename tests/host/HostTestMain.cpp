#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The hosted formats also look in the user's plug-in folders (~/.lv2 and
    // the like). A copy installed there earlier must not stand in for the
    // binaries just built, so this process gets an empty home of its own.
    const auto home = juce::File::createTempFile ("ondravell-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // A JUCE plug-in leaves X errors to its host.
    ignoreXErrors();

    int result = 0;

    {
        // JUCE's hosting classes and the plug-in windows need a message manager.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
