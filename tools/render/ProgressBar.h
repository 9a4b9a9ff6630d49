#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** A one-line progress bar on stderr, redrawn in place; it stays silent unless it is
    enabled and stderr is a terminal. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    void update (double fractionDone);

    /** The same with a label of its own before the bar, e.g. how many files are done. */
    void update (double fractionDone, const juce::String& label);

    /** Clears the line so that later messages start on a clean one. */
    void finish();

private:
    const bool active;
    int lastPercent = -1;
    juce::String lastLabel;
    bool drawn = false;
};
