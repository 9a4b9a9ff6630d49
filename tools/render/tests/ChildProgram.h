#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

//==============================================================================
/** A program a test starts and watches: its words (the program first) as UTF-8, its
    output and error output together into a log file, without a shell in between.

    POSIX starts it with posix_spawn and the words as they are, bytes that are not text
    included; Windows with CreateProcessW and the words as the UTF-16 command line its
    C runtime splits back into them. A program still running when this is destroyed is
    killed, so that no test leaves one behind.
*/
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& command, const juce::File& log);
    ~ChildProgram();

    bool hasStarted() const;

    /** How a program ended. */
    struct Ending
    {
        bool exited = false;        // false when it was killed, or ended by a signal
        int exitCode = -1;          // when it exited
        int signal = 0;             // the POSIX signal that ended it, if one did
    };

    /** Its ending once it has ended, or nothing if it is still running after timeoutMs. */
    std::optional<Ending> waitForEnd (int timeoutMs);

    /** Ends it at once, as the system ends a process it must (the OOM killer, a task
        manager), and waits for that. True when it was still running until then. */
    bool kill();

   #if ! JUCE_WINDOWS
    /** Sends it a POSIX signal. */
    void sendSignal (int signal);

    /** Its process id, for what /proc shows of it. */
    int processId() const;
   #endif

    /** Its largest resident set (Windows: its peak working set), in kilobytes, once it
        has ended; -1 if that is not known. */
    juce::int64 peakKilobytes() const;

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

private:
    struct Process;
    std::unique_ptr<Process> process;
};

//==============================================================================
/** What a program run to its end printed (stdout and stderr together, with Windows'
    CR LF line ends read as LF) and returned. */
struct ProgramRun
{
    bool exited = false;            // false when it was killed, or ended by a signal
    int exitCode = -1;
    int signal = 0;                 // the POSIX signal that ended it, if one did
    juce::String output;
    juce::int64 peakKilobytes = -1;
};

/** The longest command line, in UTF-16 units, that Windows passes to a program whole. */
constexpr size_t maxCommandLineLength = 32767;

/** Runs a program to its end; one still running after timeoutMs is killed, and that
    counts as a test failure. */
ProgramRun runProgram (const std::vector<std::string>& command, int timeoutMs = 60000);

/** A new folder in the temporary folder, made in one step, so that test programs
    running side by side (ctest -j) never pick the same one. */
juce::File makeUniqueTemporaryFolder (const juce::String& prefix);

/** A file that reads as zeros without end, or for far longer than any reader of ours
    may take in: POSIX's /dev/zero; on Windows, which has no such device, a sparse file
    of 16 GB in a temporary folder of its own, made on first use and deleted when the
    test program ends. */
juce::File endlessInput();

/** Makes link a second name of the file: a symbolic link, or on Windows, where only a
    privileged user may make one (and JUCE's MinGW build makes none), a hard link. */
bool makeLinkTo (const juce::File& file, const juce::File& link);
