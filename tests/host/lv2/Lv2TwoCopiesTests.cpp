/*
    Two installed copies of the LV2 bundle in one host process, as with the Debian
    package in the system folder and a copy in ~/.lv2: lilv may take the plug-in
    from one copy and the UI from the other. Loaded here by plain dlopen, in the
    order hosts use (instance, then UI; idle calls; UI cleaned up, UI library
    unloaded, instance cleaned up, plug-in library unloaded), many times in one
    process: the window must come up, and no thread of either copy may survive.
    A host that hands the UI something that is not a live instance (lv2lint passes
    its own instance record) gets no UI and no crash; nor does one that calls a
    UI's functions with a handle it has cleaned up (jalv.gtk3 sends the meter's
    value after the window closed), or with one it never got from that copy.

    Nothing of the plug-in's code is linked in: ONDRAVELL_LV2_BINARY is the built
    binary, copied into two folders of its own. The package test names the two
    binaries instead (ONDRAVELL_TEST_LV2_SYSTEM_BINARY: the packaged one, and
    ONDRAVELL_TEST_LV2_USER_BINARY: a build's, as `cmake --install` puts it in ~/.lv2).
*/

#include "formats/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace
{
    namespace fs = std::filesystem;

    constexpr uint32_t numPorts = Lv2Ports::numPorts;
    constexpr bool isEventPort (uint32_t port)   { return Lv2Ports::isEvents (port); }
    constexpr int numCycles = 20;

    /** One copy of the binary (the built one unless the environment names another),
        in a folder of its own. */
    fs::path installCopy (const std::string& folderName, const char* environmentVariable)
    {
        const auto* named = std::getenv (environmentVariable);
        const fs::path source (named != nullptr && *named != '\0' ? named : ONDRAVELL_LV2_BINARY);
        const auto folder = fs::temp_directory_path() / ("ondravell-two-copies-" + std::to_string (getpid())) / folderName / "Ondravell.lv2";
        fs::create_directories (folder);
        const auto binary = folder / source.filename();
        fs::copy_file (source, binary, fs::copy_options::overwrite_existing);
        return binary;
    }

    /** The names of the process's threads that belong to the plug-in or JUCE. */
    std::multiset<std::string> pluginThreads()
    {
        std::multiset<std::string> names;

        for (const auto& task : fs::directory_iterator ("/proc/self/task"))
        {
            std::ifstream comm (task.path() / "comm");
            std::string name;
            std::getline (comm, name);

            if (name.rfind ("JUCE", 0) == 0 || name.rfind ("Ondravell", 0) == 0)
                names.insert (name);
        }

        return names;
    }

    struct Library
    {
        explicit Library (const fs::path& path)
            : handle (dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
        {
        }

        ~Library()
        {
            if (handle != nullptr)
                dlclose (handle);
        }

        template <typename Function>
        Function find (const char* name) const   { return reinterpret_cast<Function> (dlsym (handle, name)); }

        void* handle;
    };

    struct WriteCounter
    {
        int writes = 0;

        static void write (LV2UI_Controller controller, uint32_t, uint32_t, uint32_t, const void*)
        {
            ++static_cast<WriteCounter*> (controller)->writes;
        }
    };

    class Lv2TwoCopies  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                GTEST_SKIP() << "no X display";

            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 486, 465, 0, 0, 0);
            XMapWindow (display, parent);
            XSync (display, False);

            systemCopy = installCopy ("system", "ONDRAVELL_TEST_LV2_SYSTEM_BINARY");
            userCopy = installCopy ("home", "ONDRAVELL_TEST_LV2_USER_BINARY");
        }

        void TearDown() override
        {
            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
            }

            std::error_code ignored;
            fs::remove_all (systemCopy.parent_path().parent_path().parent_path(), ignored);
        }

        /** instantiate, as the host would, with the instance-access pointer it has. */
        LV2UI_Handle openUi (const LV2UI_Descriptor* ui, const void* instance, WriteCounter& counter, LV2UI_Widget& widget)
        {
            const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, const_cast<void*> (instance) };
            const LV2_Feature* features[] = { &parentFeature, &instanceFeature, nullptr };
            return ui->instantiate (ui, ONDRAVELL_LV2_URI, userCopy.parent_path().c_str(), WriteCounter::write, &counter, &widget, features);
        }

        Display* display = nullptr;
        Window parent = 0;
        fs::path systemCopy, userCopy;
    };
}

TEST_F (Lv2TwoCopies, PluginFromOneCopyAndUiFromTheOtherOpenAndUnloadCleanlyTwentyTimes)
{
    const auto threadsBefore = pluginThreads();

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));

        auto plugin = std::make_unique<Library> (systemCopy);
        ASSERT_NE (plugin->handle, nullptr) << dlerror();
        const auto* descriptor = plugin->find<LV2_Descriptor_Function> ("lv2_descriptor") (0);
        auto instance = descriptor->instantiate (descriptor, 48000.0, systemCopy.parent_path().c_str(), nullptr);
        ASSERT_NE (instance, nullptr);

        std::array<float, 256> inL {}, inR {}, outL {}, outR {};
        std::array<float, numPorts> controls {};
        descriptor->connect_port (instance, 0, inL.data());
        descriptor->connect_port (instance, 1, inR.data());
        descriptor->connect_port (instance, 2, outL.data());
        descriptor->connect_port (instance, 3, outR.data());

        for (uint32_t port = 4; port < numPorts; ++port)
            descriptor->connect_port (instance, port, isEventPort (port) ? nullptr : &controls[port]);

        descriptor->activate (instance);
        descriptor->run (instance, (uint32_t) inL.size());

        {
            auto uiLibrary = std::make_unique<Library> (userCopy);
            ASSERT_NE (uiLibrary->handle, nullptr) << dlerror();
            const auto* ui = uiLibrary->find<LV2UI_DescriptorFunction> ("lv2ui_descriptor") (0);
            const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
            ASSERT_NE (idle, nullptr);

            WriteCounter counter;
            LV2UI_Widget widget = nullptr;
            auto* handle = openUi (ui, instance, counter, widget);
            ASSERT_NE (handle, nullptr) << "the window of an instance made by the other copy";
            EXPECT_NE (widget, nullptr);

            for (uint32_t port = 4; port < numPorts; ++port)
                if (! isEventPort (port))
                    ui->port_event (handle, port, sizeof (float), 0, &controls[port]);

            for (int i = 0; i < 10; ++i)
            {
                idle->idle (handle);
                descriptor->run (instance, (uint32_t) inL.size());
            }

            ui->cleanup (handle);
        }

        descriptor->deactivate (instance);
        descriptor->cleanup (instance);
        plugin.reset();

        EXPECT_EQ (pluginThreads(), threadsBefore) << "a thread of the plug-in outlived its unload";
    }
}

TEST_F (Lv2TwoCopies, AnInstancePointerThatIsNoLiveInstanceGetsNoUi)
{
    Library plugin (systemCopy), uiLibrary (userCopy);
    ASSERT_NE (plugin.handle, nullptr);
    ASSERT_NE (uiLibrary.handle, nullptr);

    const auto* descriptor = plugin.find<LV2_Descriptor_Function> ("lv2_descriptor") (0);
    const auto* ownUi = plugin.find<LV2UI_DescriptorFunction> ("lv2ui_descriptor") (0);
    const auto* otherUi = uiLibrary.find<LV2UI_DescriptorFunction> ("lv2ui_descriptor") (0);

    // What lv2lint hands over: a host record that starts with pointers of its own.
    struct HostRecord { const void* descriptor; void* handle; void* data; } record { descriptor, nullptr, nullptr };

    auto instance = descriptor->instantiate (descriptor, 44100.0, systemCopy.parent_path().c_str(), nullptr);
    ASSERT_NE (instance, nullptr);

    std::array<float, 64> someoneElsesMemory {};
    const void* notInstances[] = { &record, someoneElsesMemory.data(), reinterpret_cast<const void*> (0x10) };

    for (const auto* ui : { ownUi, otherUi })
    {
        for (const auto* pointer : notInstances)
        {
            WriteCounter counter;
            LV2UI_Widget widget = nullptr;
            EXPECT_EQ (openUi (ui, pointer, counter, widget), nullptr);
            EXPECT_EQ (counter.writes, 0);
        }
    }

    // A cleaned-up instance is no longer live.
    descriptor->cleanup (instance);
    WriteCounter counter;
    LV2UI_Widget widget = nullptr;
    EXPECT_EQ (openUi (ownUi, instance, counter, widget), nullptr);
    EXPECT_EQ (openUi (otherUi, instance, counter, widget), nullptr);
}

TEST_F (Lv2TwoCopies, UiCallsWithAHandleThatIsNoLiveUiOfThatCopyDoNothing)
{
    Library plugin (systemCopy), uiLibrary (userCopy);
    ASSERT_NE (plugin.handle, nullptr);
    ASSERT_NE (uiLibrary.handle, nullptr);

    const auto* descriptor = plugin.find<LV2_Descriptor_Function> ("lv2_descriptor") (0);
    const auto* ownUi = plugin.find<LV2UI_DescriptorFunction> ("lv2ui_descriptor") (0);
    const auto* otherUi = uiLibrary.find<LV2UI_DescriptorFunction> ("lv2ui_descriptor") (0);
    auto instance = descriptor->instantiate (descriptor, 48000.0, systemCopy.parent_path().c_str(), nullptr);
    ASSERT_NE (instance, nullptr);

    // Memory of the host's that never was a UI: all zeros, and all ones (pointers
    // into nowhere wherever the handle's fields would be).
    std::array<unsigned char, 512> zeros {}, ones {};
    ones.fill (0xff);

    const float meterValue = -20.0f, controlValue = 123.0f;

    for (const auto* ui : { ownUi, otherUi })
    {
        SCOPED_TRACE (ui == ownUi ? "the UI of the copy that made the instance" : "the UI of the other copy");
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);
        EXPECT_EQ (ui->extension_data ("urn:example:no-such-extension"), nullptr);

        WriteCounter counter;
        LV2UI_Widget widget = nullptr;
        auto* cleanedUp = openUi (ui, instance, counter, widget);
        ASSERT_NE (cleanedUp, nullptr);
        EXPECT_EQ (idle->idle (cleanedUp), 0) << "a live UI keeps going";
        ui->cleanup (cleanedUp);
        const auto writesWhileLive = counter.writes;

        // What a host may hand back: the handle it cleaned up, nothing, or memory of its own.
        const LV2UI_Handle notUis[] = { cleanedUp, nullptr, zeros.data(), ones.data() };

        for (auto* handle : notUis)
        {
            ui->port_event (handle, Lv2Ports::rattleLevel, sizeof (float), 0, &meterValue);
            ui->port_event (handle, Lv2Ports::controlPort (0), sizeof (float), 0, &controlValue);
            EXPECT_NE (idle->idle (handle), 0) << "no live UI: the host is told it is closed";
            ui->cleanup (handle);
        }

        EXPECT_EQ (counter.writes, writesWhileLive) << "nothing reached the host from a UI that is gone";
    }

    // A live UI of one copy is no UI of the other's: the other's calls leave it be.
    WriteCounter counter;
    LV2UI_Widget widget = nullptr;
    auto* live = openUi (ownUi, instance, counter, widget);
    ASSERT_NE (live, nullptr);
    const auto* otherIdle = static_cast<const LV2UI_Idle_Interface*> (otherUi->extension_data (LV2_UI__idleInterface));
    otherUi->port_event (live, Lv2Ports::rattleLevel, sizeof (float), 0, &meterValue);
    EXPECT_NE (otherIdle->idle (live), 0);
    otherUi->cleanup (live);

    const auto* ownIdle = static_cast<const LV2UI_Idle_Interface*> (ownUi->extension_data (LV2_UI__idleInterface));
    EXPECT_EQ (ownIdle->idle (live), 0) << "still live in its own copy";
    ownUi->cleanup (live);

    descriptor->cleanup (instance);
}
