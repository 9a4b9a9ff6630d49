#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
    constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (bool enabled)
    : active (enabled && isatty (STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double fractionDone)
{
    if (! active)
        return;

    const auto percent = juce::jlimit (0, 100, (int) (fractionDone * 100.0));

    if (percent == lastPercent)
        return;

    lastPercent = percent;
    const auto filled = percent * barWidth / 100;

    std::fprintf (stderr, "\rrendering [%s%s] %3d%%",
                  juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString ("-", barWidth - filled).toRawUTF8(),
                  percent);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    if (! drawn)
        return;

    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", barWidth + 20).toRawUTF8());
    std::fflush (stderr);
    drawn = false;
}
