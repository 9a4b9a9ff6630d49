/*
    The standalone application: JUCE's standalone window and plug-in holder, with
    "Load a saved state..." going through StateFile, so that it also loads the
    factory .fxp programs and .fxb bank, and says why when it loads nothing.

    JUCE's own application class cannot be given another window, so the build
    sets JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP and this one takes its place,
    keeping its settings file, so that an existing user's audio set-up and last
    state carry over.
*/

#include "plugin/state/StateFile.h"

// What JUCE's standalone window needs before it, as JUCE's own application includes it.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    /** JUCE's standalone window, whose options menu loads a state through StateFile. */
    class StandaloneWindow final : public juce::StandaloneFilterWindow
    {
    public:
        using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    private:
        // The numbers StandaloneFilterWindow::handleMenuResult takes.
        enum MenuItem
        {
            audioSettings = 1,
            saveState,
            loadState,
            resetState
        };

        void buttonClicked (juce::Button*) override
        {
            juce::PopupMenu menu;
            menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
            menu.addSeparator();
            menu.addItem (saveState, TRANS ("Save current state..."));
            menu.addItem (loadState, TRANS ("Load a saved state..."));
            menu.addSeparator();
            menu.addItem (resetState, TRANS ("Reset to default state"));

            menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
        }

        static void menuItemChosen (int item, StandaloneWindow* window)
        {
            if (window == nullptr || item == 0)
                return;

            if (item == loadState)
                window->askUserToLoadState();
            else
                window->handleMenuResult (item);
        }

        void askUserToLoadState()
        {
            auto& holder = *pluginHolder;
            chooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), holder.getLastFile());

            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [this] (const juce::FileChooser& fileChooser)
                                  {
                                      const auto file = fileChooser.getResult();

                                      if (file == juce::File())
                                          return;

                                      pluginHolder->setLastFile (fileChooser);
                                      load (file);
                                  });
        }

        void load (const juce::File& file)
        {
            const auto outcome = StateFile::load (file, getAudioProcessor()->getParameters());
            const auto name = "\"" + file.getFileName() + "\" ";

            if (outcome.result.failed())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                                                        name + outcome.result.getErrorMessage() + ".\n\n"
                                                            + TRANS ("Nothing was changed."));
            else if (outcome.note.isNotEmpty())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("One program of a bank"),
                                                        name + outcome.note + ".\n\n"
                                                            + TRANS ("Each of the factory programs is also an .fxp file of its own."));
        }

        std::unique_ptr<juce::FileChooser> chooser;
    };

    //==============================================================================
    class StandaloneApplication final : public juce::JUCEApplication
    {
    public:
        StandaloneApplication()
        {
            // The settings file JUCE's own standalone application keeps.
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
           #endif
            properties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override             { return juce::CharPointer_UTF8 (JucePlugin_Name); }
        const juce::String getApplicationVersion() override          { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override                   { return true; }
        void anotherInstanceStarted (const juce::String&) override   {}

        void initialise (const juce::String&) override
        {
            const juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };

            window = std::make_unique<StandaloneWindow> (getApplicationName(),
                                                         juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                         properties.getUserSettings(), false, juce::String(), nullptr,
                                                         juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)));
            window->setVisible (true);
        }

        void shutdown() override
        {
            window = nullptr;
            properties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->pluginHolder->savePluginState();

            // A dialog still open is closed first; quitting waits until it has gone.
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* application = juce::JUCEApplicationBase::getInstance())
                        application->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties properties;
        std::unique_ptr<StandaloneWindow> window;
    };
}

// JUCE's standalone entry point asks for the application through this.
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApplication();
}
