/*
    The built CLAP binary as the plainest host loads it: dlopen (LoadLibrary on
    Windows, under Wine), clap_entry, the factory, one instance activated and
    processing, its state saved and loaded into a second. The full host of
    tests/host/clap/ goes through every extension.
*/

#include "formats/clap/ClapPluginId.h"

#include <clap/clap.h>
#include <gtest/gtest.h>

#if defined (_WIN32)
 #include "support/WindowsMessages.h"

 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    // Offers no extensions and ignores the restart, process and callback requests, so the plug-in
    // has to manage with the bare minimum. It is a namespace-scope constant because plug-ins may
    // keep the pointer for as long as they live.
    const clap_host_t host
    {
        CLAP_VERSION_INIT, nullptr, "Ondravell smoke test", "Halvenbrook", "", "1",
        [] (const clap_host_t*, const char*) -> const void* { return nullptr; },
        [] (const clap_host_t*) {},
        [] (const clap_host_t*) {},
        [] (const clap_host_t*) {}
    };

    /** The build's binary, or the one the environment names (the packaged one). */
    const char* pluginPath()
    {
        const auto* given = std::getenv ("ONDRAVELL_TEST_CLAP_PLUGIN");
        // A variable that is set but empty counts as not set.
        return given != nullptr && *given != 0 ? given : ONDRAVELL_CLAP_PLUGIN;
    }

    /** The binary as a host loads it: dlopen, or LoadLibrary on Windows. */
    class Library
    {
    public:
        // RTLD_NOW resolves every symbol during the load, so a missing one fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the binary's symbols from serving later loads.
        explicit Library (const char* path)
           #if defined (_WIN32)
            : handle (LoadLibraryA (path))
           #else
            : handle (dlopen (path, RTLD_NOW | RTLD_LOCAL))
           #endif
        {
        }

        ~Library()
        {
           #if defined (_WIN32)
            if (handle != nullptr)
                FreeLibrary (handle);
           #else
            if (handle != nullptr)
                dlclose (handle);
           #endif
        }

        bool isLoaded() const    { return handle != nullptr; }

        // Gives null for a name the binary does not export. The Windows branch needs the cast
        // because GetProcAddress returns a function pointer, while clap_entry is a data symbol.
        const void* symbol (const char* name) const
        {
           #if defined (_WIN32)
            return reinterpret_cast<const void*> (GetProcAddress (handle, name));
           #else
            return dlsym (handle, name);
           #endif
        }

    private:
       #if defined (_WIN32)
        const HMODULE handle;
       #else
        void* const handle;
       #endif
    };

    /** Each test starts as a host does: the binary loaded, its entry initialised and
        its factory asked for. The test calls the entry's deinit itself, once its
        plug-ins are gone. */
    class ClapSmoke  : public testing::Test
    {
    protected:
        // The order is fixed: the factory may be asked for only after the entry's init has
        // succeeded. A fatal failure here keeps the test body from running.
        void SetUp() override
        {
            ASSERT_TRUE (library.isLoaded()) << pluginPath();

            entry = static_cast<const clap_plugin_entry_t*> (library.symbol ("clap_entry"));
            ASSERT_NE (entry, nullptr);
            ASSERT_TRUE (entry->init (pluginPath()));

            factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
            ASSERT_NE (factory, nullptr);
        }

        // Unloaded when the fixture is destroyed, which comes after the test body and so after its
        // call to deinit.
        const Library library { pluginPath() };
        // This and the factory point into the loaded binary and are valid only while the library
        // is.
        const clap_plugin_entry_t* entry = nullptr;
        const clap_plugin_factory_t* factory = nullptr;
    };

    // Empty event lists for process(): the input reports a size of 0, and the output accepts each
    // event and drops it.
    struct NoEvents
    {
        clap_input_events_t in { nullptr, [] (const clap_input_events_t*) -> uint32_t { return 0; },
                                 [] (const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; } };
        clap_output_events_t out { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };
    };

    // A memory buffer behind CLAP's state streams. The streams keep a pointer to this object, so
    // it must outlive them and stay where it is.
    struct Bytes
    {
        std::vector<char> data;
        size_t readPosition = 0;

        clap_ostream_t writer()
        {
            return { this, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
            {
                auto& bytes = static_cast<Bytes*> (s->ctx)->data;
                // Takes the whole chunk at once, so the plug-in never sees a partial write.
                bytes.insert (bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + size);
                return (int64_t) size;
            } };
        }

        clap_istream_t reader()
        {
            return { this, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
            {
                auto& self = *static_cast<Bytes*> (s->ctx);
                // Hands out no more than is left, and 0 at the end, which CLAP reads as end of
                // stream. With 100 bytes saved, reads of 64 return 64, 36 and 0.
                const auto n = std::min ((size_t) size, self.data.size() - self.readPosition);
                std::memcpy (buffer, self.data.data() + self.readPosition, n);
                self.readPosition += n;
                return (int64_t) n;
            } };
        }
    };
}

TEST_F (ClapSmoke, LoadsActivatesProcessesAndKeepsItsState)
{
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_STREQ (factory->get_plugin_descriptor (factory, 0)->id, ONDRAVELL_CLAP_PLUGIN_ID);
    // An id the factory does not know must give null, not the one plug-in it has.
    EXPECT_EQ (factory->create_plugin (factory, &host, "com.example.other"), nullptr);

    const auto* plugin = factory->create_plugin (factory, &host, ONDRAVELL_CLAP_PLUGIN_ID);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->init (plugin));
    // CLAP's order is init, activate, then start_processing. The blocks below use the full 512
    // frames announced here.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    ASSERT_TRUE (plugin->start_processing (plugin));

    // A decaying burst at the start: the rattle follows it, so the output cannot be
    // the input or silence.
    std::vector<float> left (512), right (512);
    float* channels[] { left.data(), right.data() };
    clap_audio_buffer_t buffer { channels, nullptr, 2, 0, 0 };
    NoEvents events;
    clap_process_t process {};
    process.frames_count = 512;
    // -1 tells the plug-in that the host has no steady sample clock.
    process.steady_time = -1;
    // The same buffer serves as input and output, so this also exercises processing in place.
    process.audio_inputs = &buffer;
    process.audio_outputs = &buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &events.in;
    process.out_events = &events.out;

    double energy = 0.0;

    for (int block = 0; block < 20; ++block)
    {
        // Refilled for every block, as processing in place has overwritten the input; otherwise
        // the last output would be fed back in. Only block 0 has sound: it alternates in sign and
        // has decayed from 0.8 to about 0.29 by sample 64.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = block == 0 ? std::exp (-(float) i / 64.0f) * (i % 2 == 0 ? 0.8f : -0.8f) : 0.0f;

        ASSERT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);

        for (auto sample : left)
        {
            // Stops at the first NaN or infinity, which would also spoil the energy sum.
            ASSERT_TRUE (std::isfinite (sample));
            energy += (double) sample * sample;
        }
    }

    EXPECT_GT (energy, 1.0e-6);

    const auto* state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    ASSERT_NE (state, nullptr);
    Bytes saved;
    auto writer = saved.writer();
    ASSERT_TRUE (state->save (plugin, &writer));
    ASSERT_FALSE (saved.data.empty());

    // Undoes the start in reverse: processing stops before the plug-in is deactivated.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);

    const auto* second = factory->create_plugin (factory, &host, ONDRAVELL_CLAP_PLUGIN_ID);
    // The second instance is never activated: its state must load and save without that.
    ASSERT_TRUE (second->init (second));
    auto reader = saved.reader();
    // The extension came from the first instance, but its functions work on the plug-in passed to
    // them.
    ASSERT_TRUE (state->load (second, &reader));
    Bytes again;
    auto againWriter = again.writer();
    ASSERT_TRUE (state->save (second, &againWriter));
    // Equal bytes show that loading brought back everything that saving writes.
    EXPECT_EQ (again.data, saved.data);

    // Both instances must be gone before deinit, and deinit must come before the library is
    // unloaded.
    second->destroy (second);
    plugin->destroy (plugin);
    entry->deinit();
}

#if defined (_WIN32)
//==============================================================================
// The editor in a window of the host's, as a Windows host embeds it: the host's own
// message loop runs JUCE's messages there, no timer asked for.
TEST_F (ClapSmoke, ShowsItsEditorInsideTheHostsWindowAndTakesItAway)
{
    const auto* plugin = factory->create_plugin (factory, &host, ONDRAVELL_CLAP_PLUGIN_ID);
    ASSERT_NE (plugin, nullptr);
    // The editor is opened on a plug-in that is initialised but not activated.
    ASSERT_TRUE (plugin->init (plugin));

    const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    // The false asks for an embedded window, not a floating one.
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));

    // STATIC is a window class Windows already has, so none needs registering. The parent is
    // created visible because IsWindowVisible() below is true only if the parents are visible too.
    auto* parent = CreateWindowExA (0, "STATIC", "Ondravell smoke test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    0, 0, 700, 700, nullptr, nullptr, GetModuleHandleA (nullptr), nullptr);
    ASSERT_NE (parent, nullptr);

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));
    uint32_t width = 0, height = 0;
    // The size can be asked for once the editor exists, before it has a parent; the child window
    // is measured against it below.
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    // Gives the editor's messages time to be handled before its window is examined.
    WindowsMessages::runForMs (300);

    // The first child of the host's window, or null if the editor did not attach itself.
    auto* child = GetWindow (parent, GW_CHILD);
    ASSERT_NE (child, nullptr) << "no editor window inside the host's";
    RECT area {};
    GetClientRect (child, &area);
    EXPECT_EQ ((uint32_t) (area.right - area.left), width);
    EXPECT_EQ ((uint32_t) (area.bottom - area.top), height);
    EXPECT_TRUE (IsWindowVisible (child));

    gui->destroy (plugin);
    // Lets any messages left from the removal run before checking that the child has gone.
    WindowsMessages::runForMs (100);
    EXPECT_EQ (GetWindow (parent, GW_CHILD), nullptr) << "the editor's window stayed";

    plugin->destroy (plugin);
    entry->deinit();
    // Destroyed last: taking the parent away earlier would destroy its child windows as well and
    // hide an editor that stayed behind.
    DestroyWindow (parent);
}
#endif
