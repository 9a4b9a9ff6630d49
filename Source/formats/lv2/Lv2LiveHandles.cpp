/*
 * Holds two mutex-guarded lists of live handles, one for plug-in instances and one for UIs, so
 * that a host's pointer can be checked by comparison before it is dereferenced.
 */
#include "Lv2LiveHandles.h"

#include <algorithm>

void Lv2LiveHandles::add (const void* handle)
{
    const std::lock_guard<std::mutex> guard (lock);
    handles.push_back (handle);
}

bool Lv2LiveHandles::remove (const void* handle)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find (handles.begin(), handles.end(), handle);

    // True once per add, so a second cleanup of the same handle gets false and its caller deletes
    // nothing.
    if (handle == nullptr || found == handles.end())
        return false;

    handles.erase (found);
    return true;
}

bool Lv2LiveHandles::contains (const void* handle) const
{
    if (handle == nullptr)
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    return std::find (handles.begin(), handles.end(), handle) != handles.end();
}

Lv2LiveHandles& Lv2LiveHandles::instances()
{
    static Lv2LiveHandles theInstances;
    return theInstances;
}

Lv2LiveHandles& Lv2LiveHandles::uis()
{
    static Lv2LiveHandles theUis;
    return theUis;
}
