#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

//==============================================================================
/**
    A program started by a host test (a host, a server, a tool), its output in a log
    file. Ended (politely, then not) when the object goes, and asked to end by the
    kernel if the test process dies first, so that no test leaves one behind.

    A program that must clean up after itself (a JACK server, whose entry in JACK's
    table of servers stays behind when it is killed) gets graceMs to end after
    SIGTERM before it is killed.
*/
class ChildProcess
{
public:
    /** Starts args[0] (searched in PATH) with args, in this process's environment with
        the given variables set or replaced, stdin from /dev/null and stdout and
        stderr into logPath. */
    ChildProcess (const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                  const std::string& logPath);

    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool started() const    { return processId > 0; }
    pid_t pid() const       { return processId; }

    bool isRunning();

    /** The wait status, or nothing while the program still runs at the time limit. */
    std::optional<int> waitForExit (int timeoutMs);

    /** SIGTERM, then SIGKILL if it has not ended within graceMs. */
    void stop();

    /** What it has written so far. */
    std::string output() const;

    /** A wait status in words: "exit status 1", "killed by Segmentation fault"... */
    static std::string describe (std::optional<int> waitStatus);

    /** Whether the program ended by itself with exit status 0. */
    static bool exitedCleanly (std::optional<int> waitStatus);

    static constexpr int graceMs = 10000;

private:
    void reap (int options);

    std::string log;
    pid_t processId = -1;
    std::optional<int> status;
};

//==============================================================================
/** Polls every 20 ms until the condition holds; false when it did not within the time limit. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs);

void sleepMs (int milliseconds);
