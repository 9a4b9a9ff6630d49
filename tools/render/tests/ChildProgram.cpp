/*
 * Starts other programs for the tests, sends their output to a log file, and waits for, kills or
 * measures them. Each platform half defines a Process with pause and isRunning, which the shared
 * waitForEnd polls. isRunning is where an end is noticed: it records the Ending once and answers
 * from it afterwards, and kill relies on that record for its result. A program that cannot be
 * started is reported as a test failure and leaves process null, which the methods check for
 * before using it.
 */
#include "ChildProgram.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <psapi.h>
 #include <winioctl.h>
#else
 #include <fcntl.h>
 #include <signal.h>
 #include <spawn.h>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>

 // POSIX leaves this declaration to the program; it hands our own environment on to the child.
 extern char** environ;
#endif

namespace
{
    // Both the pause between two looks at the program and the step in which waitForEnd counts its
    // timeout.
    constexpr int pollMs = 5;
}

#if JUCE_WINDOWS
//==============================================================================
namespace
{
    // The exit code TerminateProcess gives a program killed here: one no program of
    // ours returns, so that a kill that came too late shows.
    constexpr DWORD killedExitCode = 0xdead;

    // The pauses between attempts grow from 100 to 400 ms, so a start is given up after about a
    // second of waiting.
    constexpr int maxStartAttempts = 5;

    std::wstring wide (const std::string& utf8)
    {
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()).toWideCharPointer();
    }

    /** One word as the C runtime's and CommandLineToArgvW's rules read it back: quoted
        when it holds a space, a tab or a quote, with each quote and the backslashes
        before it escaped. */
    std::wstring quotedForCommandLine (const std::wstring& word)
    {
        // An empty word needs its quotes, or the argument would vanish. Backslashes alone need
        // none, as they are special only in front of a quote.
        if (! word.empty() && word.find_first_of (L" \t\n\v\"") == std::wstring::npos)
            return word;

        std::wstring quoted = L"\"";

        for (auto it = word.begin();; ++it)
        {
            size_t backslashes = 0;

            for (; it != word.end() && *it == L'\\'; ++it)
                ++backslashes;

            if (it == word.end())
            {
                quoted.append (backslashes * 2, L'\\');
                break;
            }

            // Before a quote, one backslash becomes three: two that read back as one, and one that
            // escapes the quote. Before other characters they stay as they are.
            quoted.append (*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            quoted.push_back (*it);
        }

        return quoted + L"\"";
    }

    // The child can use the handle only because it is inheritable. The sharing flags let the log
    // be read, or even deleted, while the child still has it open.
    HANDLE openInheritable (const juce::File& file, DWORD access, DWORD disposition)
    {
        SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
        return CreateFileW (file.getFullPathName().toWideCharPointer(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
}

struct ChildProgram::Process
{
    PROCESS_INFORMATION info {};
    std::optional<Ending> ending;
    juce::int64 peakBytes = -1;
    // Set before TerminateProcess, and believed only together with killedExitCode: a program that
    // ended by itself just before the kill keeps its own code.
    bool killedHere = false;

    /** Returns when the program ends, or after ms at the latest. */
    void pause (int ms)     { WaitForSingleObject (info.hProcess, (DWORD) ms); }

    bool isRunning()
    {
        // Comes before the look at ending, so that a call after the end still takes a reading; the
        // process handle stays open until the destructor.
        notePeak();

        if (ending.has_value())
            return false;

        // A wait of 0 ms only asks. The exit code alone could not tell, since a running program
        // reports 259 (STILL_ACTIVE), which a program may also return.
        if (WaitForSingleObject (info.hProcess, 0) != WAIT_OBJECT_0)
            return true;

        DWORD code = 0;
        GetExitCodeProcess (info.hProcess, &code);
        // There is no signal to report here, so a kill shows only as exited being false.
        ending = Ending { ! (killedHere && code == killedExitCode), (int) code, 0 };
        return false;
    }

    // The peak working set, read while it runs too: an emulator may know it only then.
    void notePeak()
    {
        PROCESS_MEMORY_COUNTERS counters {};

        // Readings of 0 are ignored, so peakBytes stays -1 until there is a real one.
        if (GetProcessMemoryInfo (info.hProcess, &counters, sizeof (counters)) && counters.PeakWorkingSetSize > 0)
            peakBytes = juce::jmax (peakBytes, (juce::int64) counters.PeakWorkingSetSize);
    }
};

ChildProgram::ChildProgram (const std::vector<std::string>& command, const juce::File& log)
{
    jassert (! command.empty());

    // The program by its full Windows path, so that nothing is looked up on PATH.
    const auto program = juce::File (juce::String::fromUTF8 (command.front().c_str())).getFullPathName();
    std::wstring commandLine = quotedForCommandLine (program.toWideCharPointer());

    for (size_t i = 1; i < command.size(); ++i)
        commandLine += L" " + quotedForCommandLine (wide (command[i]));

    // What CreateProcessW takes; a longer one would not reach the program whole.
    if (commandLine.size() >= maxCommandLineLength)
    {
        ADD_FAILURE() << "a command line of " << commandLine.size() << " characters, more than Windows takes";
        return;
    }

    const auto output = openInheritable (log, GENERIC_WRITE, CREATE_ALWAYS);
    // A child that reads its standard input finds the end at once instead of waiting for a
    // keyboard.
    const auto input = CreateFileW (L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);

    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE)
    {
        ADD_FAILURE() << "cannot open the log " << log.getFullPathName();
        return;
    }

    // This handle was opened without inheritable attributes, so it has to be marked before
    // CreateProcessW passes handles on.
    SetHandleInformation (input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    // Output and errors share one handle and so one file position: neither overwrites the other in
    // the log.
    startup.hStdOutput = output;
    startup.hStdError = output;

    auto started = std::make_unique<Process>();

    // Wine, with many programs starting at once (ctest -j), now and then fails a start
    // with ERROR_INTERNAL_ERROR before the program has run at all: that is tried again.
    for (int attempt = 1;; ++attempt)
    {
        // CreateProcessW may change the command line in place, so it needs the writable buffer.
        if (CreateProcessW (program.toWideCharPointer(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                            nullptr, nullptr, &startup, &started->info))
        {
            CloseHandle (started->info.hThread);
            process = std::move (started);
            break;
        }

        const auto error = GetLastError();

        if (error != ERROR_INTERNAL_ERROR || attempt == maxStartAttempts)
        {
            ADD_FAILURE() << "cannot start " << program << " (error " << error << ", attempt " << attempt << ")";
            break;
        }

        Sleep ((DWORD) (100 * attempt));
    }

    // The child has its own copies by now; ours are closed whether or not the start succeeded.
    CloseHandle (output);
    CloseHandle (input);
}

ChildProgram::~ChildProgram()
{
    if (process == nullptr)
        return;

    if (process->isRunning())
        kill();

    CloseHandle (process->info.hProcess);
}

// True only if this call ended the program, not if it was already over or finished first.
bool ChildProgram::kill()
{
    if (process == nullptr || ! process->isRunning())
        return false;

    process->killedHere = true;
    TerminateProcess (process->info.hProcess, killedExitCode);
    // TerminateProcess returns before the program is gone. Only after this wait is isRunning sure
    // to fill in ending, which is read below.
    WaitForSingleObject (process->info.hProcess, INFINITE);
    process->isRunning();
    return ! process->ending->exited;
}

juce::int64 ChildProgram::peakKilobytes() const
{
    return process != nullptr && process->peakBytes > 0 ? process->peakBytes / 1024 : -1;
}

juce::File makeUniqueTemporaryFolder (const juce::String& prefix)
{
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Random random;

    // CreateDirectoryW fails on a folder that exists: the one it makes is ours alone.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = temporary.getChildFile (prefix + juce::String::toHexString (random.nextInt64()));

        if (CreateDirectoryW (folder.getFullPathName().toWideCharPointer(), nullptr))
            return folder;
    }

    ADD_FAILURE() << "cannot make a folder in " << temporary.getFullPathName();
    return {};
}

juce::File endlessInput()
{
    // Made on the first call, shared by later ones, and deleted with its folder when the test
    // program exits.
    struct SparseFile
    {
        SparseFile()
        {
            const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

            if (handle == INVALID_HANDLE_VALUE)
            {
                ADD_FAILURE() << "cannot make " << file.getFullPathName();
                return;
            }

            // Sparse where the file system knows how (Wine's ftruncate is sparse anyway),
            // so that the zeros take no space.
            DWORD returned = 0;
            DeviceIoControl (handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);

            LARGE_INTEGER size;
            // The cast comes first so that the shift is done in 64 bits: 16 << 30 is 17179869184,
            // too large for an int.
            size.QuadPart = (LONGLONG) 16 << 30;

            // Moving the position and setting the end there gives the file its length without
            // writing any data.
            if (! SetFilePointerEx (handle, size, nullptr, FILE_BEGIN) || ! SetEndOfFile (handle))
                ADD_FAILURE() << "cannot make " << file.getFullPathName() << " 16 GB long";

            CloseHandle (handle);
        }

        ~SparseFile()   { folder.deleteRecursively(); }

        // Must stay declared before file, which is built from it; both are ready before the
        // constructor's body runs.
        const juce::File folder = makeUniqueTemporaryFolder ("ondravell-endless-");
        const juce::File file = folder.getChildFile ("zeros");
    };

    static const SparseFile zeros;
    return zeros.file;
}

// A hard link needs no special privilege, as a symbolic link on Windows may, but both paths must
// be on the same volume.
bool makeLinkTo (const juce::File& file, const juce::File& link)
{
    return CreateHardLinkW (link.getFullPathName().toWideCharPointer(), file.getFullPathName().toWideCharPointer(), nullptr) != FALSE;
}

#else
//==============================================================================
struct ChildProgram::Process
{
    pid_t id = 0;
    std::optional<Ending> ending;
    juce::int64 peakKilobytes = -1;

    /** Sleeps for ms: the program's end is only seen by isRunning's wait4, which reaps it. */
    void pause (int ms)     { juce::Thread::sleep (ms); }

    bool isRunning()
    {
        // Once reaped, the id no longer belongs to our child and may be given to another process,
        // so it must not be waited for again.
        if (ending.has_value())
            return false;

        int status = 0;
        rusage usage {};

        const auto waited = ::wait4 (id, &status, WNOHANG, &usage);

        if (waited == 0)
            return true;

        // wait4 failed, for example because there is no such child any more. With no status to be
        // had, a default Ending keeps callers from waiting forever.
        if (waited != id)
        {
            ending = Ending {};
            return false;
        }

        // An exit with code 3 gives { true, 3, 0 }; a death by SIGKILL gives { false, -1, SIGKILL
        // }.
        ending = Ending { WIFEXITED (status), WIFEXITED (status) ? WEXITSTATUS (status) : -1,
                          WIFSIGNALED (status) ? WTERMSIG (status) : 0 };
        peakKilobytes = usage.ru_maxrss;     // kilobytes on Linux
        return false;
    }
};

ChildProgram::ChildProgram (const std::vector<std::string>& command, const juce::File& log)
{
    jassert (! command.empty());

    // argv needs writable characters, so it points into this copy, which must outlive the spawn
    // and not be resized.
    auto words = command;
    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    const auto logPath = log.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Run in this order in the child: the log becomes standard output, then standard error is made
    // a duplicate of it, so both share one file position.
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t id = 0;

    // A program named without a folder is looked up on PATH, as a shell would.
    if (posix_spawnp (&id, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        process = std::make_unique<Process>();
        process->id = id;
    }
    else
    {
        ADD_FAILURE() << "cannot start " << argv[0];
    }

    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram()
{
    if (process != nullptr && process->isRunning())
        kill();
}

bool ChildProgram::kill()
{
    // Until isRunning has reaped the child its id stays reserved, even if it has just ended, so
    // the signal cannot hit another process.
    if (process == nullptr || ! process->isRunning())
        return false;

    ::kill (process->id, SIGKILL);

    // Polls until the child is reaped, which fills in ending and leaves no zombie behind.
    while (process->isRunning())
        juce::Thread::sleep (1);

    return process->ending->signal == SIGKILL;
}

// Does not wait for an effect; how the program takes the signal shows in a later waitForEnd.
void ChildProgram::sendSignal (int signal)
{
    if (process != nullptr && process->isRunning())
        ::kill (process->id, signal);
}

int ChildProgram::processId() const
{
    return process != nullptr ? (int) process->id : 0;
}

juce::int64 ChildProgram::peakKilobytes() const
{
    // Stays -1 until the end has been noticed, because wait4 hands over the usage only with the
    // exit status.
    return process != nullptr ? process->peakKilobytes : -1;
}

juce::File makeUniqueTemporaryFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();

    // mkdtemp replaces the six X in place and creates the folder in the same step, so afterwards
    // pattern holds the real path.
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "cannot make a folder from " << pattern;
        return {};
    }

    return juce::File (pattern);
}

juce::File endlessInput()
{
    return juce::File ("/dev/zero");
}

bool makeLinkTo (const juce::File& file, const juce::File& link)
{
    return file.createSymbolicLink (link, true);
}
#endif

//==============================================================================
bool ChildProgram::hasStarted() const
{
    return process != nullptr;
}

// Returns nothing on a timeout and leaves the program running, so the caller decides whether to
// kill it. One that never started gives a default Ending at once.
std::optional<ChildProgram::Ending> ChildProgram::waitForEnd (int timeoutMs)
{
    if (process == nullptr)
        return Ending {};

    // Time is counted in polls, not by a clock, so the real wait can be somewhat longer than
    // timeoutMs. A timeout of 0 still looks once.
    for (int waited = 0; process->isRunning(); waited += pollMs)
    {
        if (waited >= timeoutMs)
            return {};

        process->pause (pollMs);
    }

    return process->ending;
}

ProgramRun runProgram (const std::vector<std::string>& command, int timeoutMs)
{
    const juce::TemporaryFile log ("program.log");
    ProgramRun run;

    {
        // Lives in a scope of its own so that the program is over and its handles are closed
        // before the log is read.
        ChildProgram program (command, log.getFile());

        if (! program.hasStarted())
            return run;

        const auto ending = program.waitForEnd (timeoutMs);

        if (! ending.has_value())
        {
            // After a timeout the run keeps its default result, though the output written so far
            // is still collected below.
            program.kill();
            ADD_FAILURE() << "still running after " << timeoutMs << " ms, killed: " << command.front();
        }
        else
        {
            run.exited = ending->exited;
            run.exitCode = ending->exited ? ending->exitCode : -1;
            run.signal = ending->signal;
            run.peakKilobytes = program.peakKilobytes();
        }
    }

    // Windows programs may end lines with "\r\n"; with one form, the tests can compare the same
    // text on each platform.
    run.output = log.getFile().loadFileAsString().replace ("\r\n", "\n");
    return run;
}
