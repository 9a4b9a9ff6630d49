/*
 * Redraws one line on stderr by returning to its start and writing over it. An update that changes
 * neither the percentage nor the label is dropped, so a caller may report after every small step.
 * The destructor clears the line too, so that leaving the scope through an exception removes the
 * bar.
 */
#include "ProgressBar.h"

#include <cstdio>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    constexpr int barWidth = 40;

    bool errorOutputIsTerminal()
    {
       #if JUCE_WINDOWS
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (STDERR_FILENO) != 0;
       #endif
    }
}

ProgressBar::ProgressBar (bool enabled)
    : active (enabled && errorOutputIsTerminal())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double fractionDone)
{
    update (fractionDone, "rendering");
}

void ProgressBar::update (double fractionDone, const juce::String& label)
{
    if (! active)
        return;

    // The cast cuts off the fraction: 0.999 shows as 99%, and 100% appears only once the work is
    // complete.
    const auto percent = juce::jlimit (0, 100, (int) (fractionDone * 100.0));

    if (percent == lastPercent && label == lastLabel)
        return;

    // A shorter label than the last leaves no characters of it behind.
    const auto padding = juce::jmax (0, lastLabel.length() - label.length());
    lastPercent = percent;
    lastLabel = label;
    // Rounded down as well: 33% gives 33 * 40 / 100 = 13 marks.
    const auto filled = percent * barWidth / 100;

    std::fprintf (stderr, "\r%s [%s%s] %3d%%%s",
                  label.toRawUTF8(),
                  juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString ("-", barWidth - filled).toRawUTF8(),
                  percent,
                  juce::String::repeatedString (" ", padding).toRawUTF8());
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    if (! drawn)
        return;

    // Besides bar and label, a line holds 8 characters (two spaces, two brackets, three digits'
    // width and the percent sign), so 10 covers it.
    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", barWidth + lastLabel.length() + 10).toRawUTF8());
    std::fflush (stderr);
    drawn = false;
}
