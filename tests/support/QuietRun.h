#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

/** The argument vector posix_spawn takes: pointers into the words, then a null. The
    words must outlive it. */
inline std::vector<char*> argumentVectorOf (std::vector<std::string>& words)
{
    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);
    return argv;
}

/** How a program run to its end went. */
struct QuietRun
{
    bool succeeded = false;         // started, and exited with status 0
    double seconds = 0.0;           // from its start to its exit
    long peakKilobytes = -1;        // its largest resident set, as the kernel counted it
};

/** Runs a program (the first word; looked up on PATH when it names no folder) with
    its output, and its error output too unless keepErrors, sent to /dev/null, and
    waits for it to end. */
inline QuietRun runQuietly (std::vector<std::string> command, bool keepErrors = false)
{
    auto argv = argumentVectorOf (command);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    if (! keepErrors)
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    QuietRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;

    if (posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage {};

        if (wait4 (child, &status, 0, &usage) == child)
        {
            run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
            run.peakKilobytes = usage.ru_maxrss;     // kilobytes on Linux
        }
    }

    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy (&actions);
    return run;
}
