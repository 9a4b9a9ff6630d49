/*
    Renders the plug-in window, as it looks right after opening, into a PNG file.

        editor-screenshot OUTPUT.png [--about] [--scale N]

    --about shows the about panel as a click on the product name would. --scale N
    renders the window as a screen with N physical pixels per logical pixel shows
    it (--scale 2 gives the 972 x 930 picture of a HiDPI screen). Needs a display;
    on a headless machine run it under xvfb-run.
*/

#include "plugin/editor/PluginEditor.h"
#include "XErrors.h"

#include <iostream>

namespace
{
    struct Options
    {
        juce::String output;
        bool showAbout = false;
        float scale = 1.0f;
    };

    /** Reads the command line; false if it is not one the usage allows. */
    bool parseOptions (int argc, char** argv, Options& options)
    {
        if (argc < 2)
            return false;

        options.output = juce::String::fromUTF8 (argv[1]);

        for (int i = 2; i < argc; ++i)
        {
            const juce::String arg (juce::String::fromUTF8 (argv[i]));

            if (arg == "--about")
            {
                options.showAbout = true;
            }
            else if (arg == "--scale" && i + 1 < argc)
            {
                const juce::String value (juce::String::fromUTF8 (argv[++i]));
                options.scale = value.getFloatValue();

                // A picture of more than 8 times the window's pixels each way is no screen's.
                if (! value.containsOnly ("0123456789.") || options.scale < 1.0f || options.scale > 8.0f)
                    return false;
            }
            else
            {
                return false;
            }
        }

        return true;
    }
}

int main (int argc, char** argv)
{
    Options options;

    if (! parseOptions (argc, argv, options))
    {
        std::cerr << "usage: editor-screenshot OUTPUT.png [--about] [--scale N]   (N from 1 to 8)" << std::endl;
        return 2;
    }

    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (options.output));

    OndravellAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // The knobs reach their parameters' values on the first timer tick.
    if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
        timer->timerCallback();

    if (options.showAbout)
        editor->getChildren().getLast()->setVisible (true);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, options.scale);
    editor = nullptr;

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
