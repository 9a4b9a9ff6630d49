#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The files a run produces. Each is written into a new file in its target's folder
    that has no name yet (on Linux file systems that allow it; elsewhere a hidden
    temporary name, ".NAME_temp<random>.EXT"), and every one gets its target's name
    only in commit(), once all of them are complete.

    A run that fails leaves the targets as they were: whatever has not been committed
    is removed by the destructor, and a file without a name vanishes with the process
    however it ends, even when it is killed.
*/
class OutputFiles
{
public:
    OutputFiles();
    ~OutputFiles();

    /** A stream into a new file for this target. Delete it before commit(); write errors
        make its write() fail and are reported again by commit().
        Throws RenderError if the file cannot be created. */
    std::unique_ptr<juce::OutputStream> create (const juce::File& target);

    /** Writes one whole output from memory. Throws RenderError on failure. */
    void write (const juce::File& target, const juce::MemoryBlock& data);

    /** Moves every file onto its target. Throws RenderError, before moving any, if one
        of them could not be written completely, or if a move fails. */
    void commit();

private:
    struct Pending;
    class Stream;

    std::vector<std::unique_ptr<Pending>> pending;

    JUCE_DECLARE_NON_COPYABLE (OutputFiles)
};

/** Checks, before any work is done, that a file can be created at this path:
    its folder exists and the path is not a folder itself. Throws RenderError. */
void checkOutputPath (const juce::File& target, const juce::String& what);
