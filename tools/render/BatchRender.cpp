/*
 * Starts threads that draw item numbers from one shared counter, while the calling thread only
 * redraws the progress line. Every item has its own Outcome slot, made before the threads start,
 * so the vector does not change under them. Messages wait for the joins, which are also what makes
 * the plain fields of a slot readable. The counter and the slots are not reset, so an object
 * serves for one run.
 */
#include "BatchRender.h"
#include "FileRender.h"
#include "OutputFiles.h"
#include "ProgressBar.h"
#include "RenderError.h"

#include <iostream>
#include <thread>

namespace
{
    constexpr int progressRedrawMilliseconds = 100;
}

// The atomics are polled by run while a job writes them; the other fields belong to that job until
// it is joined. An item that was never started keeps succeeded false and error empty, which run
// prints as "interrupted".
struct BatchRender::Outcome
{
    std::atomic<float> fractionDone { 0.0f };
    std::atomic<bool> finished { false };
    bool succeeded = false;
    juce::String error;
    juce::StringArray warnings, summary;
};

BatchRender::BatchRender (const RenderOptions& optionsToUse, const RenderSettings& settingsToUse,
                          juce::Array<Item> itemsToRender, const volatile std::sig_atomic_t& interruptFlag)
    : options (optionsToUse), settings (settingsToUse), items (std::move (itemsToRender)), interrupted (interruptFlag)
{
    for (int i = 0; i < items.size(); ++i)
        outcomes.push_back (std::make_unique<Outcome>());
}

BatchRender::~BatchRender() = default;

int BatchRender::run (int numJobs)
{
    std::vector<std::thread> jobs;

    // Eight jobs for three items give three threads; zero jobs still give one.
    for (int i = 0; i < juce::jlimit (1, juce::jmax (1, items.size()), numJobs); ++i)
        jobs.emplace_back ([this]
                           {
                               // The atomic increment gives each index to a single thread; an
                               // index past the end just stops that thread.
                               for (auto index = nextItem++; index < items.size() && interrupted == 0; index = nextItem++)
                                   renderItem (index);
                           });

    ProgressBar progressBar (! options.quiet);

    for (;;)
    {
        auto numFinished = 0;
        auto fraction = 0.0;

        for (auto& outcome : outcomes)
        {
            numFinished += outcome->finished ? 1 : 0;
            fraction += outcome->fractionDone;
        }

        // An empty batch leaves here, before the division by items.size().
        if (numFinished == items.size() || interrupted != 0)
            break;

        progressBar.update (fraction / (double) items.size(),
                            "rendering " + juce::String (items.size()) + " files, " + juce::String (numFinished) + " done");
        // Signals may merge into one, so each pass counts all slots afresh.
        itemFinished.wait (progressRedrawMilliseconds);
    }

    for (auto& job : jobs)
        job.join();

    progressBar.finish();

    auto numFailed = 0;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& outcome = *outcomes[(size_t) i];

        for (const auto& line : outcome.warnings)
            std::cerr << line << std::endl;

        if (outcome.succeeded)
        {
            if (! options.quiet)
                for (const auto& line : outcome.summary)
                    std::cerr << line << std::endl;
        }
        else
        {
            ++numFailed;
            std::cerr << "ondravell-render: " << items.getReference (i).input.getFileName() << ": "
                      << (outcome.error.isEmpty() ? juce::String ("interrupted") : outcome.error) << std::endl;
        }
    }

    if (numFailed > 0)
        std::cerr << "ondravell-render: " << numFailed << " of " << items.size() << " files failed; the others were written" << std::endl;
    else if (! options.quiet)
        std::cerr << "rendered " << items.size() << (items.size() == 1 ? " file" : " files")
                  << " into " << options.outDir.getFullPathName() << std::endl;

    return numFailed;
}

void BatchRender::renderItem (int index)
{
    const auto& item = items.getReference (index);
    auto& outcome = *outcomes[(size_t) index];

    // An exception leaving a std::thread would end the whole program, so each one becomes this
    // item's error.
    try
    {
        OutputFiles outputs;
        FileRender render (options, settings, item.input, item.output, {});
        outcome.warnings = render.getInputWarnings();     // kept even if the render fails

        render.render (outputs, [&] (double done)
                                {
                                    outcome.fractionDone = (float) done;
                                    return interrupted == 0;
                                });

        outcome.warnings = render.getInputWarnings();     // now with the count of non-finite samples
        // Reached only when the render did not throw.
        outputs.commit();
        outcome.summary = render.summary();
        outcome.succeeded = true;
    }
    catch (const std::exception& error)
    {
        outcome.error = error.what();
    }
    catch (...)
    {
        outcome.error = "unexpected error";
    }

    // Failed items count as done too, and finished is set before the signal so that the woken loop
    // sees it.
    outcome.fractionDone = 1.0f;
    outcome.finished = true;
    itemFinished.signal();
}
