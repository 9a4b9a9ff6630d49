/*
    The extension tables: each entry finds the instance behind the host's
    clap_plugin_t and asks it. Main-thread entries look the pointer up among the
    live instances first, so a host calling into a destroyed plug-in (or its
    closed editor) reaches nothing; the audio thread's entries, which may take no
    lock, trust the host.
*/

#include "ClapExtensions.h"
#include "ClapEditor.h"
#include "ClapPlugin.h"
#include "parameters/ParameterEntries.h"

#include <cstring>

namespace
{
    // The editor of a live instance, or nullptr if the instance is gone or has no editor open, so
    // that the callers need one test for both cases.
    ClapEditor* liveEditor (const clap_plugin_t* p)
    {
        auto* instance = ClapPlugin::liveInstance (p);
        return instance != nullptr ? instance->getEditor() : nullptr;
    }

    //==============================================================================
    // Stereo by default; mono as the other formats offer it. One port each way,
    // processed in place where the host likes.
    const clap_plugin_audio_ports_t audioPorts
    {
        [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            auto* instance = ClapPlugin::liveInstance (p);

            if (instance == nullptr || index != 0 || info == nullptr)
                return false;

            // Follows the last configuration chosen: after "Mono" is selected this gives 1, and
            // the port type below changes with it.
            const auto channels = instance->getNumChannels();
            *info = {};
            // The two ports need different ids for the pairing below: the input is 0 and names 1
            // as its in-place partner, the output is 1 and names 0.
            info->id = isInput ? 0 : 1;
            std::strcpy (info->name, isInput ? "Input" : "Output");
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = channels;
            info->port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
            info->in_place_pair = isInput ? 1 : 0;
            return true;
        }
    };

    // One row of the list the host chooses from. The host reads rows by index but selects by id.
    struct ChannelConfiguration
    {
        clap_id id;
        const char* name;
        uint32_t channels;
    };

    // The count and the index check take their limit from this array, so a new row is offered at
    // once; selectChannels, however, accepts only 1 or 2 channels.
    constexpr ChannelConfiguration configurations[] { { 0, "Stereo", 2 }, { 1, "Mono", 1 } };

    const clap_plugin_audio_ports_config_t audioPortsConfig
    {
        [] (const clap_plugin_t*) -> uint32_t { return (uint32_t) std::size (configurations); },
        [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
        {
            if (index >= std::size (configurations) || config == nullptr)
                return false;

            const auto& configuration = configurations[index];
            // Derived from the channel count, by the same rule as in audioPorts, so that a
            // configuration and the port it leads to describe themselves alike.
            const auto* portType = configuration.channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
            *config = {};
            config->id = configuration.id;
            std::strcpy (config->name, configuration.name);
            config->input_port_count = 1;
            config->output_port_count = 1;
            config->has_main_input = true;
            config->main_input_channel_count = configuration.channels;
            config->main_input_port_type = portType;
            config->has_main_output = true;
            config->main_output_channel_count = configuration.channels;
            config->main_output_port_type = portType;
            return true;
        },
        [] (const clap_plugin_t* p, clap_id id)
        {
            // An unknown id is refused by falling out of the loop. A known one can still be
            // refused: selectChannels changes nothing while the plug-in is active, because the
            // work buffer was sized for the old count.
            auto* instance = ClapPlugin::liveInstance (p);

            for (const auto& configuration : configurations)
                if (configuration.id == id)
                    return instance != nullptr && instance->selectChannels (configuration.channels);

            return false;
        }
    };

    //==============================================================================
    const clap_plugin_params_t params
    {
        [] (const clap_plugin_t*) -> uint32_t { return ParameterTable::numParameters; },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        {
            // The pointer is tested here because the instance takes a reference. The index doubles
            // as the parameter's id in the entries below.
            return info != nullptr && ClapPlugin::of (p).getParameterInfo (index, *info);
        },
        [] (const clap_plugin_t* p, clap_id id, double* value)
        {
            return value != nullptr && ClapPlugin::of (p).getParameterValue (id, *value);
        },
        [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity)
        {
            // The buffer and its capacity go on unchecked, since valueToText refuses a null buffer
            // or a capacity of 0 itself.
            return ClapPlugin::of (p).valueToText (id, value, buffer, capacity);
        },
        [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
        {
            // Only the output pointer is tested here; textToValue checks the text, and also
            // refuses text that does not begin with a number.
            return value != nullptr && ClapPlugin::of (p).textToValue (id, text, *value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            // Either list may be null. Incoming values are applied first, whatever their time
            // stamps, and then the queued events go out.
            ClapPlugin::of (p).flush (in, out);
        }
    };

    //==============================================================================
    const clap_plugin_state_t state
    {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream)
        {
            auto* instance = ClapPlugin::liveInstance (p);
            // The tests run left to right, so the stream is dereferenced only once it is known not
            // to be null.
            return instance != nullptr && stream != nullptr && instance->saveState (*stream);
        },
        [] (const clap_plugin_t* p, const clap_istream_t* stream)
        {
            auto* instance = ClapPlugin::liveInstance (p);
            return instance != nullptr && stream != nullptr && instance->loadState (*stream);
        }
    };

    const clap_plugin_latency_t latency
    {
        [] (const clap_plugin_t*) -> uint32_t { return 0; }
    };

    // Goes straight to the instance, without the locking lookup, because CLAP lets the audio
    // thread ask for the tail. The answer is in samples: half a second at 48000 Hz gives 24000.
    const clap_plugin_tail_t tail
    {
        [] (const clap_plugin_t* p) { return ClapPlugin::of (p).getTailSamples(); }
    };

    // Offline rendering is the same processing, only faster or slower than real time.
    const clap_plugin_render_t render
    {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t*, clap_plugin_render_mode) { return true; }
    };

    //==============================================================================
   #if defined (_WIN32)
    constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
   #else
    // The one window system the GUI entries accept. They compare it by text, not by address, since
    // the host's string is a different copy.
    constexpr const char* windowApi = CLAP_WINDOW_API_X11;
   #endif

    // The editor has one size, so get_size and adjust_size both answer it.
    bool getEditorSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto* editor = liveEditor (p);

        if (editor == nullptr || width == nullptr || height == nullptr)
            return false;

        // Both values are overwritten, so in adjust_size the host's proposal is replaced by the
        // real size. On a refusal above they are left as they were.
        editor->getSize (*width, *height);
        return true;
    }

    // The entries are matched to the struct's members by position, so their order must stay. Those
    // that need an editor find one only between a successful create and destroy, and answer false
    // or do nothing outside that time.
    const clap_plugin_gui_t gui
    {
        // is_api_supported: embedded windows only.
        [] (const clap_plugin_t*, const char* api, bool isFloating)
        {
            return ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
        },
        // get_preferred_api
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = windowApi;
            *isFloating = false;
            return true;
        },
        // create
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        {
            auto* instance = ClapPlugin::liveInstance (p);
            // createEditor refuses a second editor while one is open. The new editor has no parent
            // yet; set_parent gives it one.
            return instance != nullptr && ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0
                && instance->createEditor();
        },
        // destroy
        [] (const clap_plugin_t* p)
        {
            // With no editor open this changes nothing, as it only resets an empty pointer.
            if (auto* instance = ClapPlugin::liveInstance (p))
                instance->destroyEditor();
        },
        // set_scale: the editor picks its pictures from the display's own scale.
        [] (const clap_plugin_t*, double) { return false; },
        // get_size
        getEditorSize,
        // can_resize
        [] (const clap_plugin_t*) { return false; },
        // get_resize_hints: it resizes in neither direction. Qtractor asks even of a
        // GUI that cannot resize, and logs a refusal as an error.
        [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
        {
            if (hints == nullptr)
                return false;

            *hints = {};
            return true;
        },
        // adjust_size: the one size there is.
        getEditorSize,
        // set_size: only the editor's own.
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
        {
            auto* editor = liveEditor (p);

            if (editor == nullptr)
                return false;

            uint32_t ownWidth = 0, ownHeight = 0;
            editor->getSize (ownWidth, ownHeight);
            // Nothing is resized here; the answer only says whether the request matches. For an
            // editor of 600 by 400, a request for 600 by 401 is refused.
            return width == ownWidth && height == ownHeight;
        },
        // set_parent
        [] (const clap_plugin_t* p, const clap_window_t* window)
        {
            auto* editor = liveEditor (p);
            // The window's handle is a union, so its api must match ours before setParent reads
            // the member for this platform.
            return editor != nullptr && window != nullptr && window->api != nullptr
                && std::strcmp (window->api, windowApi) == 0 && editor->setParent (*window);
        },
        // set_transient: floating windows only.
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        // suggest_title
        [] (const clap_plugin_t*, const char*) {},
        // show
        [] (const clap_plugin_t* p)
        {
            auto* editor = liveEditor (p);
            return editor != nullptr && editor->show();
        },
        // hide
        [] (const clap_plugin_t* p)
        {
            auto* editor = liveEditor (p);
            return editor != nullptr && editor->hide();
        }
    };

    // The host calls this for the timer the editor registered. The id is passed on for the editor
    // to compare, and a tick that arrives after the editor has closed finds none and is dropped.
    const clap_plugin_timer_support_t timerSupport
    {
        [] (const clap_plugin_t* p, clap_id id)
        {
            if (auto* editor = liveEditor (p))
                editor->onTimer (id);
        }
    };

   #if ! defined (_WIN32)
    // Left out on Windows together with its row in the extensions list, so a host there is told
    // the extension does not exist.
    const clap_plugin_posix_fd_support_t posixFdSupport
    {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
        {
            if (auto* editor = liveEditor (p))
                editor->onFd (fd);
        }
    };
   #endif

    // Pairs an id with its table. The table's type is lost in the void pointer and the host casts
    // it back according to the id, so the compiler cannot catch a row with the wrong table.
    struct Extension
    {
        const char* id;
        const void* table;
    };

    // A table defined above reaches the host only through a row here.
    const Extension extensions[]
    {
        { CLAP_EXT_AUDIO_PORTS,         &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG,  &audioPortsConfig },
        { CLAP_EXT_PARAMS,              &params },
        { CLAP_EXT_STATE,               &state },
        { CLAP_EXT_LATENCY,             &latency },
        { CLAP_EXT_TAIL,                &tail },
        { CLAP_EXT_RENDER,              &render },
        { CLAP_EXT_GUI,                 &gui },
        { CLAP_EXT_TIMER_SUPPORT,       &timerSupport },
       #if ! defined (_WIN32)
        { CLAP_EXT_POSIX_FD_SUPPORT,    &posixFdSupport },
       #endif
    };
}

// Searches the rows in order and compares ids by text. The tables are constants shared by all
// instances, so the pointer returned does not depend on which instance was asked; the
// clap_plugin_t passed to each entry tells them apart.
const void* ClapExtensions::find (const char* id)
{
    if (id == nullptr)
        return nullptr;

    for (const auto& extension : extensions)
        if (std::strcmp (id, extension.id) == 0)
            return extension.table;

    return nullptr;
}
