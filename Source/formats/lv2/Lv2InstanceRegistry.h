#pragma once

//==============================================================================
/**
    The plug-in instances this copy of the binary has made and not yet cleaned up.

    A host hands the UI a pointer to "its" instance (instance-access). It may be
    one of ours, one made by another installed copy of this binary (two bundles
    with the same URI: lilv can take the plug-in from one and the UI from the
    other), or something else entirely (a host's own instance record). Only a
    pointer found here is ever dereferenced; the others are only compared.
*/
namespace Lv2InstanceRegistry
{
    void add (const void* instance);
    void remove (const void* instance);
    bool contains (const void* instance);
}
