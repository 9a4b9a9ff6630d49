#pragma once

#include <mutex>
#include <vector>

//==============================================================================
/**
    The handles this copy of the binary gave a host and has not yet taken back:
    one set for its plug-in instances, one for its UIs.

    A host hands pointers back to the plug-in, and not every one is still ours.
    In LV2 the UI's instance-access pointer may be one of our instances, one made by
    another installed copy of this binary (two bundles with the same URI: lilv can
    take the plug-in from one and the UI from the other), or something else
    entirely (a host's own instance record). And a host may call a UI's functions
    with a handle it has already cleaned up, or with one it never got (jalv.gtk3
    sends the meter's values to a UI whose window has just closed); a CLAP host may
    call a plug-in it has destroyed. Only a pointer found here is ever
    dereferenced; the others are only compared.
*/
class LiveHandles
{
public:
    void add (const void* handle);

    /** True if the handle was live (it no longer is). */
    bool remove (const void* handle);

    bool contains (const void* handle) const;

    /** This copy's plug-in instances, from instantiate to cleanup. */
    static LiveHandles& instances();

    /** This copy's UIs, from the end of a successful instantiate to cleanup. */
    static LiveHandles& uis();

private:
    mutable std::mutex lock;
    std::vector<const void*> handles;
};
