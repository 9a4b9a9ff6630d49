/*
 * Runs a program as a child process and keeps track of how it ended. The constructor prepares
 * arguments and environment, forks and executes; afterwards the wait status is collected in reap
 * alone, which isRunning, waitForExit and stop go through. Once status is set the process is gone
 * and its id is not used for signals or waiting again. The free functions at the end are the
 * polling loop and the sleep it uses.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess (const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                            const std::string& logPath)
    : log (logPath)
{
    std::vector<std::string> variables;

    for (auto** v = environ; *v != nullptr; ++v)
    {
        const std::string variable (*v);

        // Inherited variables that the caller overrides are left out, so each of those names
        // appears once: "PATH=/usr/bin" is compared as "PATH".
        if (environment.count (variable.substr (0, variable.find ('='))) == 0)
            variables.push_back (variable);
    }

    for (const auto& [name, value] : environment)
        variables.push_back (name + "=" + value);

    // Everything the child needs is made before the fork: after it, only calls that
    // are safe in a forked copy of a threaded process.
    std::vector<char*> argv, envp;

    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    // These pointers lead into the strings of variables, so that vector must be complete by now
    // and stay unchanged until the exec.
    for (const auto& v : variables)
        envp.push_back (const_cast<char*> (v.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    const auto parent = getpid();

    processId = fork();

    if (processId == 0)
    {
        // The parent may die between the fork and this call, and then no signal would come.
        // Comparing with the id taken before the fork catches that case.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (getppid() != parent)
            _exit (127);

        const auto in = open ("/dev/null", O_RDONLY);
        const auto out = open (log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (in, 0);
        dup2 (out, 1);
        dup2 (out, 2);
        // Returns only on failure. PATH is searched as this process has it, not as environment
        // sets it. _exit skips the exit handlers and stdio buffers copied from the parent.
        execvpe (argv[0], argv.data(), envp.data());
        _exit (127);
    }
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::isRunning()
{
    reap (WNOHANG);
    return processId > 0 && ! status.has_value();
}

std::optional<int> ChildProcess::waitForExit (int timeoutMs)
{
    waitUntil ([this] { return ! isRunning(); }, timeoutMs);
    return status;
}

void ChildProcess::stop()
{
    // Also keeps kill away from an id of -1, left by a failed fork, which would signal every
    // process it may reach.
    if (! isRunning())
        return;

    kill (processId, SIGTERM);

    // Tests whether there is a status at all, so an exit status of 0 counts as ended. SIGKILL
    // cannot be caught, so the wait after it may block.
    if (! waitForExit (graceMs))
    {
        kill (processId, SIGKILL);
        reap (0);
    }
}

std::string ChildProcess::output() const
{
    std::ifstream file (log);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ChildProcess::describe (std::optional<int> waitStatus)
{
    if (! waitStatus)
        return "still running";

    if (WIFEXITED (*waitStatus))
        return "exit status " + std::to_string (WEXITSTATUS (*waitStatus));

    if (WIFSIGNALED (*waitStatus))
        return std::string ("killed by ") + strsignal (WTERMSIG (*waitStatus));

    return "wait status " + std::to_string (*waitStatus);
}

bool ChildProcess::exitedCleanly (std::optional<int> waitStatus)
{
    return waitStatus.has_value() && WIFEXITED (*waitStatus) && WEXITSTATUS (*waitStatus) == 0;
}

// With WNOHANG, waitpid gives 0 while the child runs, and status stays empty. A child can be
// waited for only once, so a status already stored is kept.
void ChildProcess::reap (int options)
{
    if (processId <= 0 || status.has_value())
        return;

    int waitStatus = 0;

    if (waitpid (processId, &waitStatus, options) == processId)
        status = waitStatus;
}

//==============================================================================
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (condition())
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        sleepMs (20);
    }
}

void sleepMs (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
