/*
 * Keeps mutex-guarded lists of raw pointers, compared by address and not dereferenced: one
 * process-wide list for instances and one for UIs.
 */
#include "LiveHandles.h"

#include <algorithm>

void LiveHandles::add (const void* handle)
{
    const std::lock_guard<std::mutex> guard (lock);
    handles.push_back (handle);
}

bool LiveHandles::remove (const void* handle)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find (handles.begin(), handles.end(), handle);

    if (handle == nullptr || found == handles.end())
        return false;

    // Erases one entry, so a handle added twice is still contained after a single removal.
    handles.erase (found);
    return true;
}

bool LiveHandles::contains (const void* handle) const
{
    if (handle == nullptr)
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    return std::find (handles.begin(), handles.end(), handle) != handles.end();
}

LiveHandles& LiveHandles::instances()
{
    // Built on the first call, which C++ makes thread-safe.
    static LiveHandles theInstances;
    return theInstances;
}

LiveHandles& LiveHandles::uis()
{
    static LiveHandles theUis;
    return theUis;
}
