/*
    Renders the plug-in window, as it looks right after opening, into a PNG file.

        editor-screenshot OUTPUT.png [--about]

    --about shows the about panel as a click on the product name would. Needs a
    display; on a headless machine run it under xvfb-run.
*/

#include "PluginEditor.h"

#include <X11/Xlib.h>

#include <iostream>

// Without a window manager the window hints JUCE sets raise harmless BadAtom errors,
// and Xlib's default handler would end the process.
static int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: editor-screenshot OUTPUT.png [--about]" << std::endl;
        return 2;
    }

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto showAbout = argc > 2 && juce::String (argv[2]) == "--about";

    OndravellAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // The knobs reach their parameters' values on the first timer tick.
    if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
        timer->timerCallback();

    if (showAbout)
        editor->getChildren().getLast()->setVisible (true);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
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
