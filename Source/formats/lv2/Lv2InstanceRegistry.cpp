/*
 * Holds the addresses in one list behind one mutex, so that adding, removing and looking up stay
 * consistent across threads.
 */
#include "Lv2InstanceRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
    struct Registry
    {
        std::mutex lock;
        std::vector<const void*> instances;
    };

    Registry& registry()
    {
        // Built on first use, which C++ makes safe between threads, so no static initialisation
        // order matters.
        static Registry theRegistry;
        return theRegistry;
    }
}

void Lv2InstanceRegistry::add (const void* instance)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.instances.push_back (instance);
}

void Lv2InstanceRegistry::remove (const void* instance)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    // Takes out every entry equal to the address; an unknown one changes nothing.
    r.instances.erase (std::remove (r.instances.begin(), r.instances.end(), instance), r.instances.end());
}

bool Lv2InstanceRegistry::contains (const void* instance)
{
    if (instance == nullptr)
        return false;

    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    return std::find (r.instances.begin(), r.instances.end(), instance) != r.instances.end();
}
