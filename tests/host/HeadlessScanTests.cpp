/*
    A plug-in scanner without a screen of its own: it loads each built binary, reads
    what a scanner lists (the factory's classes, the descriptor), makes an instance
    and reads its parameters, and makes no editor and no window, and never opens an
    X display itself. DISPLAY points at a private Xvfb started with its audit trail
    on, which logs every connection with the process it came from, so the test can
    count the connections this process made at each step.

    Loading a binary and reading what it declares must reach no X server. An instance
    starts JUCE's window system, whose message thread opens one display (JUCE's own,
    on which the window-manager atoms are made, cmake/juce-patches/); any further
    connection would be the plug-in's. The server counts by process, so each format
    runs in a process of its own (CTest filters one test per run).

    With ONDRAVELL_HEADLESS_SCAN_X_SERVER=none the same scan runs without DISPLAY, as
    on a build machine with no X server (JUCE then tries ":0.0"): its window system
    finds no display, and every format must still load, list and make instances.
*/

#include "BuiltPlugins.h"
#include "BareVst3Host.h"
#include "support/ChildProcess.h"
#include "support/Lv2TestHost.h"

#ifdef ONDRAVELL_VST2_PLUGIN
 #include "BareVst2Host.h"
#endif

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
    /** An Xvfb of this test's own, which logs each client that connects (with its
        process id) and disconnects. */
    class AuditedXServer
    {
    public:
        AuditedXServer()
            : server ({ "Xvfb", "-displayfd", "1", "-audit", "4", "-nolisten", "tcp", "-screen", "0", "640x480x24" }, {},
                      logPath())
        {
            // -displayfd writes the number of the display the server chose once it listens.
            waitUntil ([this] { return ! displayNumber().empty() || ! server.isRunning(); }, 10000);
        }

        std::string displayName() const
        {
            const auto number = displayNumber();
            return number.empty() ? std::string() : ":" + number;
        }

        struct Connections
        {
            int made = 0;
            int open = 0;
        };

        /** The connections the process `pid` made so far, and how many of them the
            server still has open. */
        Connections connectionsFrom (pid_t pid) const
        {
            static const std::regex connected (R"(client (\d+) connected from .*pid=(\d+))");
            static const std::regex disconnected (R"(client (\d+) disconnected)");

            Connections result;
            std::map<std::string, bool> clientIsFromPid;
            std::istringstream lines (server.output());
            std::smatch match;

            for (std::string line; std::getline (lines, line);)
            {
                if (std::regex_search (line, match, connected))
                {
                    const auto fromPid = std::stol (match[2].str()) == (long) pid;
                    clientIsFromPid[match[1].str()] = fromPid;
                    result.made += fromPid ? 1 : 0;
                    result.open += fromPid ? 1 : 0;
                }
                else if (std::regex_search (line, match, disconnected))
                {
                    const auto client = clientIsFromPid.find (match[1].str());

                    if (client != clientIsFromPid.end())
                    {
                        result.open -= client->second ? 1 : 0;
                        clientIsFromPid.erase (client);
                    }
                }
            }

            return result;
        }

        std::string log() const     { return server.output(); }

        /** The server's log, one for each run of this program (CTest runs several at once). */
        static std::string logPath()
        {
            return ONDRAVELL_HEADLESS_SCAN_LOG_DIR "/headless-scan-xvfb-" + std::to_string (getpid()) + ".log";
        }

    private:
        std::string displayNumber() const
        {
            static const std::regex number (R"(^\d+$)");
            std::istringstream lines (server.output());

            for (std::string line; std::getline (lines, line);)
                if (std::regex_match (line, number))
                    return line;

            return {};
        }

        ChildProcess server;
    };

    /** The server DISPLAY points at, or nullptr for a scan without one. */
    AuditedXServer* xServer = nullptr;

    AuditedXServer::Connections ours()
    {
        return xServer->connectionsFrom (getpid());
    }

    constexpr auto juceMessageThreadDisplays = 1;

    void expectConnectionsMadeSoFar (int expected, const char* afterWhat)
    {
        if (xServer == nullptr)
            return;

        EXPECT_EQ (ours().made, expected) << "connections to the X server after " << afterWhat << "\n" << xServer->log();
    }

    /** Once the scan is over nothing stays connected; a connection's end reaches the
        server a little after the client closed it. */
    void expectNoneLeftOpen()
    {
        if (xServer == nullptr)
            return;

        waitUntil ([] { return ours().open == 0; }, 5000);
        EXPECT_EQ (ours().open, 0) << "a connection stays open after the scan\n" << xServer->log();
        EXPECT_EQ (ours().made, juceMessageThreadDisplays);
    }
}

//==============================================================================
TEST (HeadlessScan, Vst3)
{
    // Loaded and entered, the factory and its classes read.
    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    Steinberg::PFactoryInfo factoryInfo;
    EXPECT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    ASSERT_EQ (factory->countClasses(), 2);

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        EXPECT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
    }

    expectConnectionsMadeSoFar (0, "loading the VST3 and reading its factory");

    {
        // Component and controller made, initialised and connected, as a scanner checks them.
        BareVst3::Instance instance (*factory);
        ASSERT_TRUE (instance.isValid());
        EXPECT_EQ (instance.getParameterIds().size(), (size_t) BuiltPlugins::numParameters);

        expectConnectionsMadeSoFar (juceMessageThreadDisplays, "making an instance (JUCE's own display and no more)");
    }

    // The last instance gone, JUCE shuts its window system down and closes its display.
    expectNoneLeftOpen();
}

#ifdef ONDRAVELL_VST2_PLUGIN
TEST (HeadlessScan, Vst2)
{
    // Loaded, its entry point looked up.
    ASSERT_NE (BuiltPlugins::vst2EntryPoint(), nullptr) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << BuiltPlugins::libraryLoadError();
    expectConnectionsMadeSoFar (0, "loading the VST 2.4 plug-in");

    {
        // The entry point starts JUCE's message thread, which opens JUCE's display.
        BareVst2::Instance instance;
        ASSERT_TRUE (instance.isValid());
        EXPECT_EQ (instance.getEffect().numParams, BuiltPlugins::numParameters);

        char name[64] = {};
        instance.dispatch (effGetEffectName, 0, 0, name);
        EXPECT_STREQ (name, "Ondravell");

        expectConnectionsMadeSoFar (juceMessageThreadDisplays, "making an instance (JUCE's own display and no more)");
    }

    expectNoneLeftOpen();
}
#endif

TEST (HeadlessScan, Lv2)
{
    const auto bundle = BuiltPlugins::lv2Bundle() + "/";
    const auto binary = bundle + "libOndravell.so";
    auto* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << "cannot load " << binary << ": " << dlerror();

    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (entry, nullptr);
    const auto* descriptor = entry (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (std::string (descriptor->URI), BuiltPlugins::lv2Uri());
    EXPECT_EQ (entry (1), nullptr);

    expectConnectionsMadeSoFar (0, "loading the LV2 plug-in and reading its descriptor");

    {
        // An instance, run for one block (hosts that test plug-ins run them once).
        constexpr uint32_t blockLength = 256;
        constexpr uint32_t numPorts = 4 + BuiltPlugins::numParameters + 2 + 2;

        Lv2TestHost host ((int) blockLength);
        auto* instance = descriptor->instantiate (descriptor, 48000.0, bundle.c_str(), host.getFeatures());
        ASSERT_NE (instance, nullptr);

        std::vector<float> ports (numPorts * blockLength, 0.0f);

        for (uint32_t port = 0; port < numPorts; ++port)
            descriptor->connect_port (instance, port, ports.data() + port * blockLength);

        descriptor->activate (instance);
        descriptor->run (instance, blockLength);
        descriptor->deactivate (instance);

        expectConnectionsMadeSoFar (juceMessageThreadDisplays, "making an instance (JUCE's own display and no more)");
        descriptor->cleanup (instance);
    }

    expectNoneLeftOpen();
}

//==============================================================================
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (const auto* mode = std::getenv ("ONDRAVELL_HEADLESS_SCAN_X_SERVER"); mode != nullptr && std::string (mode) == "none")
    {
        unsetenv ("DISPLAY");
        return RUN_ALL_TESTS();
    }

    AuditedXServer server;

    if (server.displayName().empty())
    {
        std::fprintf (stderr, "Xvfb did not start:\n%s\n", server.log().c_str());
        return 1;
    }

    // Before any plug-in is loaded: the only display this process knows of.
    setenv ("DISPLAY", server.displayName().c_str(), 1);
    xServer = &server;

    const auto result = RUN_ALL_TESTS();

    // The log stays for a look only where a test failed.
    if (result == 0)
        std::remove (AuditedXServer::logPath().c_str());

    return result;
}
