#pragma once

#include "CommandLine.h"
#include "RenderSettings.h"

#include <atomic>
#include <csignal>

//==============================================================================
/**
    Renders many inputs with the same settings, several at once: each job takes the
    next input that no job has started, renders it with a processor of its own and
    moves its output into place as soon as that file is complete, whatever happens
    to the others. One progress line covers the whole batch.

    The messages are printed once every job has finished, in the order of the inputs,
    so that they do not interleave.
*/
class BatchRender
{
public:
    struct Item
    {
        juce::File input, output;
    };

    /** The outputs are taken as checked. interrupted is polled while rendering; once it
        is set, no further input is started and the renders in progress stop. */
    BatchRender (const RenderOptions& options, const RenderSettings& settings,
                 juce::Array<Item> items, const volatile std::sig_atomic_t& interrupted);
    ~BatchRender();

    /** Renders every item on up to numJobs threads, prints what happened and returns
        the number of inputs that failed (every one not rendered when interrupted). */
    int run (int numJobs);

private:
    struct Outcome;

    void renderItem (int index);

    const RenderOptions& options;
    const RenderSettings& settings;
    const juce::Array<Item> items;
    const volatile std::sig_atomic_t& interrupted;

    std::vector<std::unique_ptr<Outcome>> outcomes;
    std::atomic<int> nextItem { 0 };
    juce::WaitableEvent itemFinished;

    JUCE_DECLARE_NON_COPYABLE (BatchRender)
};
