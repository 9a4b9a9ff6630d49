#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    The files a run produces, each written first to a hidden temporary file beside
    its target and moved into place only when every one of them is complete.

    A run that fails part-way leaves the targets as they were: the destructor deletes
    whatever temporary files have not been committed.
*/
class OutputFiles
{
public:
    /** Writes one output into its temporary file; the writer throws RenderError on failure. */
    void write (const juce::File& target, const std::function<void (const juce::File& temporary)>& writer);

    /** Moves every written file onto its target. Throws RenderError if a move fails. */
    void commit();

private:
    std::vector<std::unique_ptr<juce::TemporaryFile>> pending;
};

/** Checks, before any work is done, that a file can be created at this path:
    its folder exists and the path is not a folder itself. Throws RenderError. */
void checkOutputPath (const juce::File& target, const juce::String& what);
