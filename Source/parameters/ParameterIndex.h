#pragma once

//==============================================================================
namespace ParameterTable
{
    /** The parameters' host indices, in host order. Saved projects and automation
        lanes name parameters by these: entries are only ever appended.

        A header of its own, without JUCE, so that the editor's layout (and the
        artwork tool, which reads that layout) can say which parameter a knob drives.
    */
    enum Index
    {
        attack, release, lpPre, lpPost, hpPost, roomSize, damping, mix, width, pan, wet, gain,
        numParameters
    };
}
